/** The page "/print": a plain listing of the chosen profile sections, for printing. */
export function PrintPage() {
  return (
    <main className="mx-auto max-w-3xl bg-white p-8 text-black">
      <h1 className="text-2xl font-semibold">Information Profile</h1>
    </main>
  );
}
