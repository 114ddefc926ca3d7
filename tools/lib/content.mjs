// Turns the loaded sources into the rows of the dictionary tables.
import { senses } from './cnchardata.mjs';
import { escapeHtml, scriptLink, vocabularyLink } from './html.mjs';
import { isKey, isSyllable, numberedTextToMarked, tonelessKey } from './pinyin.mjs';
import { weightOf } from './sources.mjs';

// How many frequent words of pinyin-pro's dictionary count as common: those among them that
// cnchar-data lacks get a row from CC-CEDICT.
export const COMMON_WORDS = 10000;
// Limits of a character's detailed explanation.
const WORDS_PER_READING = 20;
const IDIOMS_PER_CHAR = 10;
const SHORT_SENSE = 36;

const PUNCT = { '，': ',', '、': ',', '；': ';', '：': ':', '！': '!', '？': '?', '。': '.' };
const by = (...keys) => (a, b) => {
  for (const k of keys) {
    const d = k(a, b);
    if (d) return d;
  }
  return 0;
};

function truncate(text, max) {
  const chars = [...text];
  return chars.length <= max ? text : chars.slice(0, max).join('') + '…';
}

// ---------------------------------------------------------------------------------------
// Characters

export function buildCharacters(unihan, pkg) {
  const { cnchar, pinyin, complete } = pkg;
  const chars = [];
  for (const u of unihan.values()) {
    const set = new Set(u.readings);
    const preferred = pinyin(u.char, { toneSandhi: false });
    let main = u.readings[0];
    if (set.has(preferred)) main = preferred;
    else if (u.mandarin.length && set.has(u.mandarin[0])) main = u.mandarin[0];
    const freq = new Map(u.pinlu);
    const rest = u.readings
      .filter((r) => r !== main)
      .map((r, i) => [r, freq.get(r) || 0, i])
      .sort((a, b) => b[1] - a[1] || a[2] - b[2])
      .map((e) => e[0]);
    const readings = [main, ...rest];
    const keys = [...new Set(readings.map(tonelessKey))].filter(isKey);
    if (!keys.length) continue;

    let radical = u.radical;
    let residual = u.residual;
    let struct = '';
    let method = '';
    if (cnchar.isCnChar(u.char)) {
      const r = cnchar.radical(u.char)[0];
      if (r && r.radical) {
        radical = r.radical;
        residual = u.strokes - r.radicalCount;
      }
      if (r && r.struct) struct = r.struct;
      const info = cnchar.info(u.char)[0];
      if (info && info.method && info.method !== '-') method = info.method;
    }
    chars.push({
      ...u,
      readings,
      keys,
      radical,
      residual,
      struct,
      method,
      weight: weightOf(complete, u.char),
    });
  }
  // Common first: frequency, then the standard list, then code point.
  chars.sort(by(
    (a, b) => b.weight - a.weight,
    (a, b) => Number(b.standard) - Number(a.standard),
    (a, b) => Number(b.mandarin.length > 0) - Number(a.mandarin.length > 0),
    (a, b) => a.code - b.code,
  ));
  chars.forEach((c, i) => { c.rank = i; });
  return chars;
}

// ---------------------------------------------------------------------------------------
// Pinyin of words and idioms

// Tone-marked syllables of a title, one per character; characters the converter does not know
// take the main reading of the character table, anything else stands as itself.
// A token whose key is no syllable of any character's readings (the converter now and then
// gives a truncated one, such as "zh") is replaced in the same way.
export function makePinyinOf(pinyin, charMap) {
  const known = new Set();
  for (const c of charMap.values()) for (const k of c.keys) known.add(k);
  return (title) => {
    const chars = [...title];
    let tokens = pinyin(title, { toneSandhi: false, type: 'array' });
    if (tokens.length !== chars.length) tokens = chars.map((c) => pinyin(c, { toneSandhi: false }));
    return tokens.map((t, i) => {
      if (isSyllable(t) && known.has(tonelessKey(t))) return t;
      const c = charMap.get(chars[i]);
      return c ? c.readings[0] : chars[i];
    });
  };
}

// "yī shì yī, èr shì èr": syllables joined by spaces, punctuation kept after its syllable.
export function pinyinText(syllables) {
  let out = '';
  for (const s of syllables) {
    if (PUNCT[s]) out += PUNCT[s];
    else out += (out ? ' ' : '') + s;
  }
  return out;
}

function firstKey(syllables) {
  const first = syllables[0];
  return first && isSyllable(first) ? tonelessKey(first) : '';
}

// ---------------------------------------------------------------------------------------
// Words and idioms

function rarity(title, charMap) {
  let worst = 0;
  for (const c of title) {
    const e = charMap.get(c);
    worst = Math.max(worst, e ? e.rank : 1e9);
  }
  return worst;
}

const commonFirst = by(
  (a, b) => b.weight - a.weight,
  (a, b) => a.rarity - b.rarity,
  (a, b) => (a.title < b.title ? -1 : a.title > b.title ? 1 : 0),
);

// CC-CEDICT glosses refer to other words as "繁|简[pin1 yin1]"; show the simplified form
// with tone marks.
function cleanGloss(gloss) {
  return gloss
    .replace(/([^\s|[\],;()]+)\|([^\s|[\],;()]+)\[([^\]]+)\]/g,
      (_, t, s, p) => `${s}（${numberedTextToMarked(p)}）`)
    .replace(/([^\s|[\],;()]+)\[([^\]]+)\]/g, (_, s, p) => `${s}（${numberedTextToMarked(p)}）`);
}

function cedictIndex(cedict) {
  const bySimplified = new Map();
  for (const e of cedict.all) {
    const [, simplified, numbered, glosses, , classifiers] = e;
    let list = bySimplified.get(simplified);
    if (!list) bySimplified.set(simplified, (list = []));
    list.push({
      pinyin: numberedTextToMarked(numbered),
      glosses: (Array.isArray(glosses) ? glosses : [glosses]).map(cleanGloss),
      classifiers: (classifiers || []).map((i) => cedict.classifierLookup[i]?.[1]).filter(Boolean),
    });
  }
  return bySimplified;
}

// cnchar-data writes characters it could not encode as ASCII or full-width letters and
// digits ("不febf", "拳q") and uses small-form commas in some titles.
const BROKEN_TITLE = /[A-Za-z0-9\uff10-\uff19\uff21-\uff3a\uff41-\uff5a\ue000-\uf8ff\ufffd]/;
function mendTitle(title) {
  return title.replace(/﹐/g, '，').replace(/﹑/g, '、');
}

export function buildWordsAndIdioms(chars, explanations, pkg) {
  const { cnchar, pinyin, complete, cedict } = pkg;
  const charMap = new Map(chars.map((c) => [c.char, c]));
  const pinyinOf = makePinyinOf(pinyin, charMap);
  const idiomTitles = cnchar.idiom.dict.idiom;
  const idiomSet = new Set(idiomTitles);

  const makeEntry = (title, extra) => {
    const syllables = pinyinOf(title);
    return {
      title,
      syllables,
      pinyin: pinyinText(syllables),
      key: firstKey(syllables),
      weight: weightOf(complete, title),
      rarity: rarity(title, charMap),
      ...extra,
    };
  };

  const words = [];
  const wordTitles = new Set();
  for (const [raw, text] of explanations) {
    const title = mendTitle(raw);
    if (BROKEN_TITLE.test(title) || idiomSet.has(title) || wordTitles.has(title)) continue;
    const s = senses(text);
    if (!s.length) continue;
    wordTitles.add(title);
    words.push(makeEntry(title, { senses: s }));
  }

  // Frequent modern words that cnchar-data lacks: English glosses from CC-CEDICT.
  const cedictWords = cedictIndex(cedict);
  const frequent = Object.entries(complete)
    .filter(([t, e]) => [...t].length >= 2 && Array.isArray(e) && typeof e[1] === 'number')
    .sort((a, b) => b[1][1] - a[1][1])
    .slice(0, COMMON_WORDS);
  let fromCedict = 0;
  for (const [title] of frequent) {
    if (wordTitles.has(title) || idiomSet.has(title)) continue;
    const entries = cedictWords.get(title);
    if (!entries) continue;
    words.push(makeEntry(title, { cedict: entries }));
    fromCedict++;
  }

  const idioms = idiomTitles.map((title) =>
    makeEntry(title, { senses: explanations.has(title) ? senses(explanations.get(title)) : [] }));
  relateIdioms(idioms, idiomSet);

  words.sort(commonFirst);
  idioms.sort(commonFirst);
  words.forEach((w, i) => { w.id = i + 1; });
  idioms.forEach((w, i) => { w.id = i + 1; });
  return { words, idioms, fromCedict };
}

// Related idioms: those an explanation names in quotes ("亦作“…”", "见“…”"), both ways.
function relateIdioms(idioms, idiomSet) {
  const byTitle = new Map(idioms.map((e) => [e.title, e]));
  for (const e of idioms) e.related = new Set();
  for (const e of idioms) {
    for (const s of e.senses) {
      for (const m of s.matchAll(/“([^”]+)”/g)) {
        const other = m[1];
        if (other !== e.title && idiomSet.has(other)) {
          e.related.add(other);
          byTitle.get(other).related.add(e.title);
        }
      }
    }
  }
}

// ---------------------------------------------------------------------------------------
// HTML of the rows

function sensesHtml(list) {
  if (list.length === 1) return `<p>${escapeHtml(list[0])}</p>`;
  return `<ol>${list.map((s) => `<li>${escapeHtml(s)}</li>`).join('')}</ol>`;
}

function headingHtml(e) {
  return `<h2><b>${escapeHtml(e.title)}</b> ${escapeHtml(e.pinyin)}</h2>`;
}

const CEDICT_NOTE = '<p>英文释义出自 CC-CEDICT（CC BY-SA 4.0）。</p>';

export function wordHtml(w) {
  if (w.cedict) {
    const single = w.cedict.length === 1 &&
      w.cedict[0].pinyin.toLowerCase() === w.pinyin.toLowerCase();
    const items = w.cedict.map((e) => {
      const reading = single ? '' : `[${escapeHtml(e.pinyin)}] `;
      const cls = e.classifiers.length ? `（量词：${escapeHtml(e.classifiers.join('、'))}）` : '';
      return `<li>${reading}${escapeHtml(e.glosses.join('; '))}${cls}</li>`;
    });
    const first = w.cedict[0].glosses[0] || '';
    return {
      jiben: `<p>${escapeHtml(w.pinyin)}</p><p>${escapeHtml(truncate(first, SHORT_SENSE))}</p>`,
      xiangxi: `<div class="box_content">${headingHtml(w)}<ol>${items.join('')}</ol>` +
        `${CEDICT_NOTE}</div>`,
    };
  }
  return {
    jiben: `<p>${escapeHtml(w.pinyin)}</p><p>${escapeHtml(truncate(w.senses[0], SHORT_SENSE))}</p>`,
    xiangxi: `<div class="box_content">${headingHtml(w)}${sensesHtml(w.senses)}</div>`,
  };
}

export function idiomHtml(e) {
  const body = e.senses.length ? sensesHtml(e.senses) : '';
  return `<div class="box_content">${headingHtml(e)}${body}</div>`;
}

// Words and idioms that contain each character, most frequent first, with the key of the
// character's syllable in each word.
export function indexByCharacter(words, idioms) {
  const wordsOf = new Map();
  const idiomsOf = new Map();
  const add = (map, list) => {
    for (const e of list) {
      const seen = new Set();
      [...e.title].forEach((c, i) => {
        if (seen.has(c)) return;
        seen.add(c);
        let l = map.get(c);
        if (!l) map.set(c, (l = []));
        l.push({ entry: e, key: isSyllable(e.syllables[i] || '') ? tonelessKey(e.syllables[i]) : '' });
      });
    }
  };
  add(wordsOf, words);
  add(idiomsOf, idioms);
  return { wordsOf, idiomsOf };
}

function shortSense(e) {
  if (e.senses && e.senses.length) return truncate(e.senses[0], SHORT_SENSE);
  return '';
}

function wordItem(e) {
  const sense = shortSense(e);
  return `<dt>${scriptLink('DoViewCiXiangxi', [e.title], e.title)} ${escapeHtml(e.pinyin)}</dt>` +
    (sense ? `<dd>${escapeHtml(sense)}</dd>` : '');
}

function idiomItem(e) {
  const sense = shortSense(e);
  return `<dt><b>${escapeHtml(e.title)}</b> ${escapeHtml(e.pinyin)}</dt>` +
    (sense ? `<dd>${escapeHtml(sense)}</dd>` : '');
}

// The detailed explanation: the character's words grouped by its reading in them, then its
// idioms. Empty when the character has neither. Same for every row of the character.
export function characterXiangxi(c, index) {
  const words = index.wordsOf.get(c.char) || [];
  const idioms = (index.idiomsOf.get(c.char) || []).slice(0, IDIOMS_PER_CHAR);
  if (!words.length && !idioms.length) return '';
  const groups = new Map(c.keys.map((k) => [k, []]));
  for (const w of words) {
    const g = groups.get(w.key) || groups.get(c.keys[0]);
    if (g.length < WORDS_PER_READING) g.push(w.entry);
  }
  const q = escapeHtml(c.char);
  let html = '';
  for (const [key, list] of groups) {
    if (!list.length) continue;
    const tone = c.readings.filter((r) => tonelessKey(r) === key).join('、');
    const title = c.keys.length > 1 ? `“${q}”读 ${escapeHtml(tone)} 的词语` : `“${q}”的词语`;
    html += `<h3>${title}</h3><dl>${list.map(wordItem).join('')}</dl>`;
  }
  if (idioms.length) {
    html += `<h3>含“${q}”的成语</h3><dl>${idioms.map((i) => idiomItem(i.entry)).join('')}</dl>`;
  }
  return html;
}

function charLinks(list) {
  return list.map((ch) => scriptLink('DoViewZiTitle', [ch], ch)).join(' ');
}

// The basic explanation of one row of a character.
export function characterJiben(c, id, key, hasXiangxi) {
  const field = (name, value) => `<b>${name}</b>：${value}`;
  const readings = c.readings.map((r) => scriptLink('DoViewZiPinyins', [tonelessKey(r)], r,
    tonelessKey(r)));
  const lines = [
    vocabularyLink(id, c.char, key),
    field('拼音', readings.join('　')),
    [field('部首', escapeHtml(c.radical || '—')), field('部外笔画', String(c.residual)),
      field('总笔画', String(c.strokes))].join('　'),
  ];
  const shape = [];
  if (c.struct) shape.push(field('结构', escapeHtml(c.struct)));
  if (c.method) shape.push(field('造字法', escapeHtml(c.method)));
  if (shape.length) lines.push(shape.join('　'));
  if (c.traditional.length) lines.push(field('繁体', charLinks(c.traditional)));
  if (c.simplified.length) lines.push(field('简体', charLinks(c.simplified)));
  lines.push(field('统一码', `U+${c.code.toString(16).toUpperCase().padStart(4, '0')}`) +
    (c.standard ? '　《通用规范汉字表》字' : ''));
  if (c.definition) lines.push(field('英文', escapeHtml(c.definition)));
  if (hasXiangxi) {
    lines.push(scriptLink('DoViewZiXiangxi', [c.char], `查看“${c.char}”的词语和成语`,
      `${c.char}的详细解释`));
  }
  return lines.map((l) => `<p>${l}</p>`).join('');
}
