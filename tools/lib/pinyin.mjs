// Pinyin helpers: lookup keys, syllable checks and numbered-to-marked conversion.

const COMBINING = /[\u0300-\u036f]/g;

// Lookup key of a tone-marked syllable: lower case, no tone, v for ü (hǎo -> hao, lǜ -> lv).
export function tonelessKey(syllable) {
  return syllable
    .normalize('NFD')
    .toLowerCase()
    .replace(/u\u0308/g, 'v')
    .replace(COMBINING, '')
    .replace(/ü/g, 'v');
}

// True for a plausible toneless key made of ASCII letters only.
export function isKey(key) {
  return /^[a-z]{1,7}$/.test(key);
}

// True when a tone-marked token is a pinyin syllable (and not punctuation or an unconverted char).
export function isSyllable(token) {
  return isKey(tonelessKey(token));
}

const MARKS = { 1: '\u0304', 2: '\u0301', 3: '\u030c', 4: '\u0300' };

// "hao3" -> "hǎo", "lv4"/"lu:4" -> "lǜ", "de5" -> "de". Capitals are kept (proper names).
export function numberedToMarked(token) {
  const m = /^([A-Za-z:\u00fc\u00dc]+)([1-5])$/.exec(token);
  if (!m) return token.replace(/u:/g, 'ü').replace(/U:/g, 'Ü');
  let s = m[1].replace(/u:/g, 'ü').replace(/U:/g, 'Ü').replace(/v/g, 'ü').replace(/V/g, 'Ü');
  const tone = Number(m[2]);
  if (tone === 5) return s.normalize('NFC');
  const lower = s.toLowerCase();
  let at = lower.indexOf('a');
  if (at < 0) at = lower.indexOf('e');
  if (at < 0 && lower.includes('ou')) at = lower.indexOf('o');
  if (at < 0) {
    for (let i = lower.length - 1; i >= 0; i--) {
      if ('aeiouü'.includes(lower[i])) { at = i; break; }
    }
  }
  if (at < 0) {
    // Syllabic m, n (m, n, ng, hm, hng): the mark goes on the m or n.
    at = lower.search(/[mn]/);
    if (at < 0) return s;
  }
  return (s.slice(0, at + 1) + MARKS[tone] + s.slice(at + 1)).normalize('NFC');
}

// A whole numbered pinyin text: "yin2 hang2" -> "yín háng".
export function numberedTextToMarked(text) {
  return text.split(/\s+/).filter(Boolean).map(numberedToMarked).join(' ');
}
