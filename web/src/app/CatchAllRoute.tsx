import { Navigate, useLocation } from 'react-router';
import { NotFoundPage } from './NotFoundPage';

/**
 * A path that matches no route. The program's window opens its first page
 * by file name ("/index.html"), so a path naming a page's index file goes to
 * that page; anything else is not found.
 */
export function CatchAllRoute() {
  const location = useLocation();
  const match = /^(.*?)\/index\.html$/.exec(location.pathname);
  if (match) return <Navigate to={(match[1] || '/') + location.search + location.hash} replace />;
  return <NotFoundPage />;
}
