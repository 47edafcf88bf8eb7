// Reads state that no screen shows yet (the statement entries the profile
// forms publish) from the page's React tree: a stand-in for the React
// developer tools' hook, installed before the page's scripts run, collects
// the roots React commits; a walk over them finds a context value.

/** Installs the hook and `window.__statementEntries()`; call before the page loads. */
export async function installReactProbe(page) {
  await page.addInitScript(() => {
    const roots = new Set();
    window.__REACT_DEVTOOLS_GLOBAL_HOOK__ = {
      supportsFiber: true,
      renderers: new Map(),
      inject(renderer) {
        const id = this.renderers.size + 1;
        this.renderers.set(id, renderer);
        return id;
      },
      onCommitFiberRoot(_id, root) {
        roots.add(root);
      },
      onCommitFiberUnmount() {},
      onPostCommitFiberRoot() {},
      checkDCE() {},
    };
    // The profile-data context's lists, { assets, liabilities }, or null.
    window.__statementEntries = () => {
      for (const root of roots) {
        const stack = [root.current];
        while (stack.length > 0) {
          const fiber = stack.pop();
          const value = fiber.memoizedProps?.value;
          if (value && typeof value.setAssetSource === 'function') {
            const plain = (items) =>
              items.map(({ id, category, name, description, value: amount, source }) =>
                description === undefined ? { id, category, name, value: amount, source } : { id, category, name, description, value: amount, source },
              );
            return { assets: plain(value.assets), liabilities: plain(value.liabilities) };
          }
          if (fiber.sibling) stack.push(fiber.sibling);
          if (fiber.child) stack.push(fiber.child);
        }
      }
      return null;
    };
  });
}

/** Waits until the page's statement entries are `expected` (compared as JSON), and answers them. */
export async function waitForStatementEntries(page, expected) {
  const text = JSON.stringify(expected);
  await page
    .waitForFunction((wanted) => JSON.stringify(window.__statementEntries()) === wanted, text)
    .catch(() => {});
  return page.evaluate(() => window.__statementEntries());
}
