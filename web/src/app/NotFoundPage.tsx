/** The standard not-found page. */
export function NotFoundPage() {
  return (
    <main className="flex min-h-full items-center justify-center">
      <div className="flex items-center gap-5">
        <h1 className="border-r pr-5 text-2xl font-medium">404</h1>
        <h2 className="text-sm">This page could not be found.</h2>
      </div>
    </main>
  );
}
