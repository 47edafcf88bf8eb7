import type { ReactNode } from 'react';
import { Link } from 'react-router';

/** The frame of the sign-in pages: the logo link above a centred card. */
export function AuthLayout({ children }: { children: ReactNode }) {
  return (
    <main className="flex min-h-full flex-col items-center justify-center gap-6 bg-muted p-6 md:p-10">
      <div className="flex w-full max-w-sm flex-col gap-6">
        <Link to="/" className="flex items-center gap-2 self-center font-medium">
          <img src="/QLR.svg" alt="" className="h-7 w-7 rounded-md" />
          Quillory
        </Link>
        {children}
      </div>
    </main>
  );
}

export function ErrorLine({ message }: { message: string | null }) {
  if (!message) return null;
  return (
    <p role="alert" className="text-sm text-red-600">
      {message}
    </p>
  );
}
