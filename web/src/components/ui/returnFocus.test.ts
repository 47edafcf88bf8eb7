import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { captureFocusOrigin, focusTarget, restoreFocus } from './returnFocus';

// jsdom lays nothing out; every element counts as shown.
beforeEach(() => {
  vi.spyOn(HTMLElement.prototype, 'getClientRects').mockReturnValue([{}] as unknown as DOMRectList);
});
afterEach(() => {
  vi.restoreAllMocks();
  document.body.innerHTML = '';
});

/** Lays out the page and answers a getter of its elements by id. */
function page(html: string) {
  document.body.innerHTML = html;
  return (id: string) => document.getElementById(id) as HTMLElement;
}

describe('returning the focus after a dialog', () => {
  it('takes as opener the newest focused control outside the dialog and outside a menu that closed', () => {
    const get = page(`
      <button id="first">First</button>
      <div role="listbox"><div id="tile-a" tabindex="0">a</div><div id="tile-b" tabindex="-1">b</div></div>
      <div data-radix-popper-content-wrapper><div role="menu"><div id="entry" role="menuitem" tabindex="-1">Delete</div></div></div>
      <div role="dialog" id="dialog"><input id="name" autofocus /></div>`);
    get('first').focus();
    get('tile-a').focus();
    get('entry').focus();
    get('name').focus();
    const origin = captureFocusOrigin(get('dialog'));
    expect(origin.opener?.id).toBe('tile-a');
    expect(origin.after.map((element) => element.id)).toEqual(['tile-b']);
    expect(origin.before.map((element) => element.id)).toEqual(['first']);
  });

  it('gives the focus to the opener, else to the control after it, else before it', () => {
    const get = page(`<button id="before">Before</button><button id="opener">Open</button><button id="after">After</button><div role="dialog" id="dialog"></div>`);
    get('opener').focus();
    const origin = captureFocusOrigin(get('dialog'));
    expect(focusTarget(origin)?.id).toBe('opener');
    get('opener').remove();
    expect(focusTarget(origin)?.id).toBe('after');
    get('after').setAttribute('disabled', '');
    expect(focusTarget(origin)?.id).toBe('before');
  });

  it('finds a control drawn again under the same id, and follows a removal that comes after the dialog closed', async () => {
    const get = page(`<div id="list"><div id="file-1" tabindex="0">1</div><div id="file-2" tabindex="-1">2</div></div><div role="dialog" id="dialog"></div>`);
    get('file-1').focus();
    const origin = captureFocusOrigin(get('dialog'));
    get('dialog').remove();
    restoreFocus(origin);
    expect(document.activeElement?.id).toBe('file-1');

    // The listing is drawn again without the deleted file: new elements, the same ids.
    get('list').innerHTML = '<div id="file-2" tabindex="0">2</div>';
    await new Promise((resolve) => setTimeout(resolve, 0));
    expect(document.activeElement).toBe(get('file-2'));
  });
});
