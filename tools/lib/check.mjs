// The known-bad patterns of the explanation sources. The build counts them over all stored
// HTML and fails when any reappears; tests/tools checks the built file with the same list.
import { MOJIBAKE, PLACEHOLDER } from './repair.mjs';

export const BAD_PATTERNS = [
  ['squeezed 。+character', /[◇『』〓∮∠⊥§]|(?<![-=+\w])→/u],
  ['small-form punctuation', /[﹐﹑﹔﹕﹝﹞]/u],
  ['mojibake', MOJIBAKE],
  ['hex placeholder', PLACEHOLDER],
  ['circled sense number inline', /[①-⑳]/u],
  ['numbered sense run on', /[。；”！？]\s?\d{1,2}[.．](?=[\u4e00-\u9fff])/u],
  ['print page reference', /[(（]\d{1,4}页[)）]/u],
  ['lower-cased formula', /(化学式|分子式)(?![xy][A-Z])[a-z]/u],
  ['lower-cased letter before 股/型/超', /(?<![A-Za-z])[a-z]”?(股|型|超)/u],
];

// The text of an HTML fragment: tags removed, the entities of escapeHtml decoded.
export function htmlText(html) {
  return html.replace(/<[^>]*>/g, ' ')
    .replace(/&lt;/g, '<').replace(/&gt;/g, '>').replace(/&quot;/g, '"')
    .replace(/&#39;/g, "'").replace(/&amp;/g, '&');
}

// name -> { count, sample } of the patterns found in the given fragments.
export function findBadPatterns(fragments) {
  const found = new Map();
  for (const html of fragments) {
    const text = htmlText(html);
    for (const [name, re] of BAD_PATTERNS) {
      const m = re.exec(text);
      if (!m) continue;
      note(name, text, m.index);
    }
    // A closing quote without its opening one: the source lost every opening “.
    if (count(text, '”') > count(text, '“')) note('lost opening quote', text, text.indexOf('”'));
  }
  return found;

  function note(name, text, at) {
    const f = found.get(name) || { count: 0, sample: '' };
    if (!f.count) f.sample = text.slice(Math.max(0, at - 20), at + 20);
    f.count++;
    found.set(name, f);
  }
}

function count(text, ch) {
  let n = 0;
  for (const c of text) if (c === ch) n++;
  return n;
}
