// Escaping for text taken from the sources, and small builders for script links.

const HTML_ESCAPES = { '&': '&amp;', '<': '&lt;', '>': '&gt;', '"': '&quot;', "'": '&#39;' };

export function escapeHtml(text) {
  return String(text).replace(/[&<>"']/g, (c) => HTML_ESCAPES[c]);
}

// A value inside a single-quoted JavaScript string that sits in an attribute.
export function escapeJsArg(text) {
  const js = String(text)
    .replace(/\\/g, '\\\\')
    .replace(/'/g, "\\'")
    .replace(/\n/g, '\\n')
    .replace(/\r/g, '\\r');
  return escapeHtml(js);
}

// A link that calls a method of window.external. The title attribute comes first on
// purpose: the character rewrite looks for links written as `<a href=` and must see
// only the vocabulary link in that form.
export function scriptLink(method, args, text, title = args[0]) {
  const argList = args.map((a) => `'${escapeJsArg(a)}'`).join(',');
  return `<a title="${escapeHtml(title)}" href="javascript:void(0);" ` +
    `onclick="window.external.${method}(${argList})">${escapeHtml(text)}</a>`;
}

// The "add to vocabulary book" link of a character, in the exact form the page rewrite
// matches: `<a href=... title='X' class="bwladd">`. Unrewritten it already makes the call.
export function vocabularyLink(id, char, key) {
  const call = `window.external.DoViewZiInclude('${escapeJsArg(String(id))}',` +
    `'${escapeJsArg(char)}','${escapeJsArg(key)}')`;
  return `<a href="javascript:void(0);" onclick="${call}" title='${escapeHtml(char)}' ` +
    `class="bwladd">加入生词本</a>`;
}

// Where a word or idiom page puts its "add to vocabulary book" link: an empty link at the top
// of the stored explanation, which the pages fill with the entry's ID, title, reading and kind
// (the full link in every row would make the database a quarter larger).
export const SHENGCI_LINK_SLOT = '<p><a class="bwladd"></a></p>';
