// The known-bad patterns of the explanation sources. The build counts them over all stored
// HTML and fails when any reappears; tests/tools checks the built file with the same list.
import {
  DEBRIS, LOST_CHARACTER, MOJIBAKE, PLACEHOLDER, SQUEEZED_BETWEEN, isSelfOnly, unbalancedAt,
} from './repair.mjs';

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

const HAN = '\\u3400-\\u9fff';
const HALF_WIDTH_AMID = new RegExp(`[${HAN}][;:,]|[;:,][${HAN}]|[${HAN}]'|'[${HAN}]`, 'u');
const SQUEEZED_AMID = new RegExp(`[${HAN}，、；）”》][${Object.keys(SQUEEZED_BETWEEN).join('')}][${HAN}]`, 'u');
// Checks of one sense: the text of each <li> and <p> of a word or idiom explanation that is
// mostly Chinese (English glosses have their own apostrophes and brackets).
export const BAD_SENSE_CHECKS = [
  ['lost character (? ■ □)', (s) => LOST_CHARACTER.test(s)],
  ['squeezed 。+character between Chinese characters', (s) => squeezedAmid(s)],
  ['conversion debris', (s) => DEBRIS.test(s)],
  ['unbalanced brackets or quotes', (s) => unbalancedAt(s) >= 0],
  ['merged homograph', (s) => /[\u3400-\u9fff][1-9] ?\[[^\]]*[a-z\u00e0-\u01dc][^\]]*\]/u.test(s)],
  ['half-width punctuation in Chinese text', (s) => HALF_WIDTH_AMID.test(s)],
];

// The 〗 that closes a 〖 is a bracket, not a squeezed symbol.
function squeezedAmid(s) {
  const m = SQUEEZED_AMID.exec(s);
  if (!m) return false;
  if (m[0][1] !== '〗') return true;
  const at = m.index + 1;
  return !(s.lastIndexOf('〖', at) > s.lastIndexOf('〗', at - 1)) || squeezedAmid(s.slice(at + 1));
}

// A sense that only points at entries and links none of them: a pointer to nothing.
const POINTER_HTML = /^(参见|详见|见|同|即|亦作|也作|又作|或作)“[^“”<]+”(?:[、，或]“[^“”<]+”)*[。.]?$/u;

// The senses of one word or idiom explanation: [html, text] of each <li> and each <p> after
// the heading.
export function sensesOf(html) {
  const out = [];
  // No <li> or <p> of the pages holds another.
  for (const m of html.matchAll(/<(li|p)>([\s\S]*?)<\/\1>/g)) {
    const text = htmlText(m[2]).trim();
    const han = (text.match(/[\u3400-\u9fff]/gu) || []).length;
    const latin = (text.match(/[A-Za-z]/g) || []).length;
    if (!text || m[2].includes('<b>英文</b>') || text.startsWith('英文释义出自') || latin > han) continue;
    out.push([m[2], text]);
  }
  return out;
}

// name -> { count, sample } of the sense checks over word and idiom explanations
// (`entries`: [title, html]); the counts are of entries.
export function findBadSenses(entries) {
  const found = new Map();
  const note = (name, title, text) => {
    const f = found.get(name) || { count: 0, sample: '' };
    if (!f.count) f.sample = `${title}: ${text.slice(0, 40)}`;
    f.count++;
    found.set(name, f);
  };
  for (const [title, html] of entries) {
    const hit = new Set();
    for (const [inner, text] of sensesOf(html)) {
      for (const [name, test] of BAD_SENSE_CHECKS) if (!hit.has(name) && test(text)) { hit.add(name); note(name, title, text); }
      if (!hit.has('pointer to nothing') && POINTER_HTML.test(inner)) { hit.add('pointer to nothing'); note('pointer to nothing', title, text); }
      if (!hit.has('self-only definition') && isSelfOnly(text, title)) {
        hit.add('self-only definition');
        note('self-only definition', title, text);
      }
    }
  }
  return found;
}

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
