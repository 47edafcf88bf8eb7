import { act, cleanup, render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { Requests } from './requests';
import { useRequest } from './useRequest';

/** A load whose answers the test gives, one per call. */
function controlledLoad() {
  const answers: ((value: string[]) => void)[] = [];
  const load = vi.fn(() => new Promise<string[]>((resolve) => answers.push(resolve)));
  return { load, answer: (i: number, value: string[]) => answers[i](value) };
}

afterEach(cleanup);

describe('the request layer', () => {
  it('merges identical requests in flight, and keeps nothing once they answered', async () => {
    const requests = new Requests();
    const { load, answer } = controlledLoad();
    const first = requests.fetch(['files', null, 100], load);
    const second = requests.fetch(['files', null, 100], load);
    const otherKey = requests.fetch(['files', 3, 100], load);
    expect(load).toHaveBeenCalledTimes(2);
    answer(0, ['a']);
    answer(1, ['b']);
    expect(await first).toEqual(['a']);
    expect(await second).toBe(await first);
    expect(await otherKey).toEqual(['b']);

    const later = requests.fetch(['files', null, 100], load);
    expect(load).toHaveBeenCalledTimes(3);
    answer(2, ['c']);
    expect(await later).toEqual(['c']);
  });

  it('lets no request after a change join one that started before it', async () => {
    const requests = new Requests();
    const { load, answer } = controlledLoad();
    const before = requests.fetch(['notifications'], load);
    requests.changed(['notifications']);
    const after = requests.fetch(['notifications'], load);
    expect(load).toHaveBeenCalledTimes(2);
    answer(0, ['unread']);
    answer(1, ['read']);
    expect(await before).toEqual(['unread']);
    expect(await after).toEqual(['read']);
  });

  it('reports a change after the call that makes it, also when it fails, to the watchers of that data', async () => {
    const requests = new Requests();
    const files = vi.fn();
    const family = vi.fn();
    requests.watch(['files', null, 100], files);
    const stop = requests.watch(['family-group'], family);
    await requests.mutate([['files']], async () => 'uploaded');
    await expect(requests.mutate([['files']], async () => Promise.reject(new Error('disk full')))).rejects.toThrow('disk full');
    expect(files).toHaveBeenCalledTimes(2);
    expect(family).not.toHaveBeenCalled();
    stop();
    requests.changed(['family-group']);
    expect(family).not.toHaveBeenCalled();
  });
});

function Listing({ requests, load }: { requests: Requests; load: () => Promise<string[]> }) {
  const { data, loading } = useRequest(['files'], load, requests);
  return <p>{loading && data === undefined ? 'loading' : (data ?? []).join(',')}</p>;
}

describe('useRequest', () => {
  it('fetches when the view mounts, again after a change, and afresh when the view comes back', async () => {
    const requests = new Requests();
    let stored = ['a'];
    const load = vi.fn(async () => [...stored]);
    const view = render(<Listing requests={requests} load={load} />);
    await screen.findByText('a');

    stored = ['a', 'b'];
    act(() => requests.changed(['files']));
    await screen.findByText('a,b');

    view.unmount();
    stored = ['c'];
    render(<Listing requests={requests} load={load} />);
    expect(screen.getByText('loading')).toBeTruthy();
    await screen.findByText('c');
    expect(load).toHaveBeenCalledTimes(3);
  });
});
