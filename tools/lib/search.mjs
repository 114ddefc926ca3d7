// Query tables of the search box: the whole pinyin of every character reading, word and idiom
// (for pinyin searches), and the keys and prefixes of the suggestions shown while typing.
import { isKey, isSyllable, tonelessKey } from './pinyin.mjs';

const TONE_MARKS = { '\u0304': 1, '\u0301': 2, '\u030c': 3, '\u0300': 4 };

// Tone number of a tone-marked syllable: 1 to 4, 5 for the neutral tone.
export function toneOf(syllable) {
  for (const ch of syllable.normalize('NFD')) if (TONE_MARKS[ch]) return TONE_MARKS[ch];
  return 5;
}

// Toneless keys and tone numbers of a word's syllables, punctuation left out. A 儿化 syllable
// (diǎnr) stands for two characters, so it counts as its syllable and er.
export function readingOf(syllables) {
  const keys = [];
  const tones = [];
  for (const s of syllables) {
    if (!isSyllable(s)) continue;
    const key = tonelessKey(s);
    const tone = toneOf(s);
    if (key.length > 1 && key.endsWith('r') && key !== 'er' && isKey(key.slice(0, -1))) {
      keys.push(key.slice(0, -1), 'er');
      tones.push(tone, 5);
    } else {
      keys.push(key);
      tones.push(tone);
    }
  }
  return { toneless: keys.join(' '), tones: keys.map((k, i) => `${k}${tones[i]}`).join(' ') };
}

// Every entry once, most frequent first across the three kinds; `rank` is its position.
export function rankEntries(chars, words, idioms) {
  const all = [
    ...chars.map((c, i) => ({ kind: 1, order: i, weight: c.weight, title: c.char,
      pinyin: c.readings.slice(0, 3).join('、'), keys: c.keys })),
    ...words.map((w) => ({ kind: 2, order: w.id, weight: w.weight, title: w.title, pinyin: w.pinyin,
      keys: [readingOf(w.syllables).toneless.replace(/ /g, '')] })),
    ...idioms.map((e) => ({ kind: 3, order: e.id, weight: e.weight, title: e.title, pinyin: e.pinyin,
      keys: [readingOf(e.syllables).toneless.replace(/ /g, '')] })),
  ];
  all.sort((a, b) => b.weight - a.weight || a.kind - b.kind || a.order - b.order);
  all.forEach((e, i) => { e.rank = i + 1; });
  return all;
}

// Rows of pinyinSearch: [kind, title, toneless, tones, rank]. Characters get one row per
// reading, ranked by their table order; words and idioms one row each, ranked by their id.
export function pinyinSearchRows(chars, words, idioms) {
  const rows = [];
  chars.forEach((c, i) => {
    const seen = new Set();
    for (const r of c.readings) {
      const key = tonelessKey(r);
      if (!isKey(key)) continue;
      const tones = `${key}${toneOf(r)}`;
      if (seen.has(tones)) continue;
      seen.add(tones);
      rows.push([1, c.char, key, tones, i + 1]);
    }
  });
  for (const [kind, list] of [[2, words], [3, idioms]]) {
    for (const e of list) {
      const { toneless, tones } = readingOf(e.syllables);
      if (toneless) rows.push([kind, e.title, toneless, tones, e.id]);
    }
  }
  return rows;
}

// Suggestion keys: each entry under its title and under the letters of its pinyin. Prefixes
// matched by more than `crowded` keys get their ten most frequent entries stored, so that a
// short prefix never scans thousands of keys; any longer one scans at most `crowded`.
export function suggestionRows(ranked, { crowded = 100, top = 10 } = {}) {
  const keys = [];
  for (const e of ranked) {
    const own = new Set([e.title, ...e.keys.filter(Boolean)]);
    for (const k of own) keys.push([k, e.rank]);
  }
  keys.sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : a[1] - b[1]));
  const topRows = [];
  const longest = keys.reduce((m, k) => Math.max(m, k[0].length), 0);
  for (let len = 1; len <= longest; len++) {
    // A prefix is never more crowded than a shorter one: stop at the first length with none.
    let any = false;
    let i = 0;
    while (i < keys.length) {
      if (keys[i][0].length < len) { i++; continue; }
      const prefix = keys[i][0].slice(0, len);
      let j = i + 1;
      while (j < keys.length && keys[j][0].startsWith(prefix)) j++;
      const last = prefix.charCodeAt(len - 1);
      if (j - i > crowded && !(last >= 0xd800 && last <= 0xdbff)) {
        any = true;
        const ranks = [...new Set(keys.slice(i, j).map((k) => k[1]))].sort((a, b) => a - b).slice(0, top);
        ranks.forEach((r, ord) => topRows.push([prefix, ord, r]));
      }
      i = j;
    }
    if (!any) break;
  }
  return { keyRows: keys, topRows };
}

// A posting list of ciTitleGram: ascending ids, each written as its difference to the one
// before (the first as itself) in groups of 7 bits, low group first, the high bit set on
// every group but a number's last. A common character's list takes under two bytes an id.
export function encodeIds(ids) {
  const bytes = [];
  let prev = 0;
  for (const id of ids) {
    if (!Number.isInteger(id) || id <= prev) throw new Error(`ids must ascend: ${id} after ${prev}`);
    let d = id - prev;
    prev = id;
    while (d >= 0x80) {
      bytes.push((d & 0x7f) | 0x80);
      d = Math.floor(d / 0x80);
    }
    bytes.push(d);
  }
  return Buffer.from(bytes);
}

// Rows [gram, ids] of the word titles' contains-search index: every character and every pair
// of adjacent characters of a title (ASCII letters in small letters, as LIKE folds them) with
// the words that hold it. The empty gram lists the largest word id alone, so a reader can
// tell the index belongs to this word table.
export function titleGramRows(titles) {
  const postings = new Map();
  let maxId = 0;
  for (const [id, title] of titles) {
    maxId = Math.max(maxId, id);
    const chars = [...title.replace(/[A-Z]/g, (c) => c.toLowerCase())];
    const grams = new Set(chars);
    for (let i = 0; i + 1 < chars.length; i++) grams.add(chars[i] + chars[i + 1]);
    for (const g of grams) {
      if (!postings.has(g)) postings.set(g, []);
      postings.get(g).push(id);
    }
  }
  const rows = [['', encodeIds([maxId])]];
  for (const g of [...postings.keys()].sort()) rows.push([g, encodeIds(postings.get(g).sort((a, b) => a - b))]);
  return rows;
}
