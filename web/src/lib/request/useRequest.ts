import { useCallback, useEffect, useRef, useState } from 'react';
import { requests as sharedRequests, type RequestKey, type Requests } from './requests';

export interface RequestState<T> {
  /** The latest answer of this view's own fetches; undefined until the first one answers. */
  data: T | undefined;
  error: unknown;
  loading: boolean;
  /** Fetches again now. */
  reload(): void;
}

/**
 * The data a view shows: fetched when the view mounts (never taken from an
 * earlier view), fetched again after every change under `key`, and dropped
 * with the view. An answer that arrives after a newer fetch started is
 * ignored.
 */
export function useRequest<T>(key: RequestKey, load: () => Promise<T>, requests: Requests = sharedRequests): RequestState<T> {
  const [state, setState] = useState<Omit<RequestState<T>, 'reload'>>({ data: undefined, error: undefined, loading: true });
  const loadRef = useRef(load);
  const run = useRef(0);
  const id = JSON.stringify(key);

  useEffect(() => {
    loadRef.current = load;
  });

  const fetchNow = useCallback(() => {
    const seq = ++run.current;
    setState((old) => ({ ...old, loading: true }));
    loadRef.current().then(
      (data) => {
        if (seq === run.current) setState({ data, error: undefined, loading: false });
      },
      (error: unknown) => {
        if (seq === run.current) setState((old) => ({ data: old.data, error, loading: false }));
      },
    );
  }, []);

  useEffect(() => {
    // eslint-disable-next-line react-hooks/set-state-in-effect -- a new request shows itself loading at once, and its data when it answers
    fetchNow();
    const stop = requests.watch(JSON.parse(id) as RequestKey, fetchNow);
    return () => {
      stop();
      run.current += 1; // answers that arrive after the view went are dropped
    };
  }, [id, requests, fetchNow]);

  return { ...state, reload: fetchNow };
}
