// Turns the loaded sources into the rows of the dictionary tables.
import { checkedRadical } from './radicals.mjs';
import { repairSenses, restoreOpeningQuotes, splitHomographs, Tally } from './repair.mjs';
import { SHENGCI_LINK_SLOT, escapeHtml, scriptLink, vocabularyLink } from './html.mjs';
import {
  isKey, isSyllable, numberedToMarked, numberedTextToMarked, tonelessKey,
} from './pinyin.mjs';
import { Segmenter } from './segment.mjs';
import { weightOf } from './sources.mjs';

// How many frequent words of pinyin-pro's dictionary count as common: those among them that
// cnchar-data lacks get a row from CC-CEDICT.
export const COMMON_WORDS = 10000;
// How many of jieba's most frequent words count as everyday words: those the sources lack get
// a row from CC-CEDICT, and those with Chinese senses show CC-CEDICT's gloss above them.
export const EVERYDAY_WORDS = 35000;
// Everyday words of the last fifteen years that none of the frequency lists here knows (jieba's
// and pinyin-pro's predate them): they get a row from CC-CEDICT like the frequent words.
export const RECENT_WORDS = ['微信', '微博', '扫码', '二维码', '高铁', '动车', '支付宝', '淘宝', '网购',
  '网店', '快递员', '智能手机', '平板电脑', '充电宝', '打车', '网约车', '点赞', '自拍', '朋友圈',
  '网红', '短视频', '抖音', '刷卡', '公众号', '云计算', '大数据', '雾霾', '高清', '电商', '表情包',
  '群聊', '弹幕', '刷脸', '刷屏', '自媒体', '吐槽', '手游', '充电器', '触屏', '客服', '打卡', '地铁站'];
// Limits of a character's detailed explanation.
const WORDS_PER_READING = 20;
const IDIOMS_PER_CHAR = 10;
const SHORT_SENSE = 36;
// English glosses shown per reading of a character.
const MAX_GLOSSES = 12;

const QUOTES = '“”‘’《》';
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

export function buildCharacters(unihan, pkg, { opencc = null, tally = new Tally() } = {}) {
  const { cnchar, pinyin, complete } = pkg;
  const chars = [];
  for (const u of unihan.values()) {
    const set = new Set(u.readings);
    const preferred = pinyin(u.char, { toneSandhi: false });
    let main = u.readings[0];
    if (set.has(preferred)) main = preferred;
    else if (u.mandarin.length && set.has(u.mandarin[0])) main = u.mandarin[0];
    const readings = [main, ...u.readings.filter((r) => r !== main)];
    const keys = [...new Set(readings.map(tonelessKey))].filter(isKey);
    if (!keys.length) continue;

    let modern = '';
    let modernResidual = 0;
    let struct = '';
    let method = '';
    if (cnchar.isCnChar(u.char)) {
      const r = cnchar.radical(u.char)[0];
      if (r && r.radical) {
        modern = r.radical;
        modernResidual = u.strokes - r.radicalCount;
      }
      if (r && r.struct) struct = r.struct;
      const info = cnchar.info(u.char)[0];
      if (info && info.method && info.method !== '-') method = info.method;
    }
    const rad = checkedRadical(u.char, modern, modernResidual, u.radical, u.residual, u.strokes);
    if (rad.fixed) tally.add('radical checked against Kangxi and corrected');
    chars.push({
      ...u,
      readings,
      keys,
      radical: rad.radical,
      residual: rad.residual,
      struct,
      method,
      traditional: variantForms(u.char, u.traditional, opencc && opencc.toTraditional, tally),
      simplified: variantForms(u.char, u.simplified, opencc && opencc.toSimplified, tally),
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

// The character's traditional (or simplified) forms from Unihan's simplified-traditional
// variants, the character itself included where it is one of them (了 -> 了 瞭). Where Unihan
// gives several, OpenCC's table decides, which leaves out semantic variants (只 -> 只 隻 祇,
// not 戠). A list that is only the character itself says nothing and is empty.
export function variantForms(char, unihanForms, openccTable, tally = { add() {} }) {
  let forms = unihanForms;
  const cc = openccTable && openccTable.get(char);
  if (forms.length > 1 && cc) {
    if (cc.join() !== forms.join()) tally.add('variant forms taken from OpenCC');
    forms = cc;
  }
  return forms.length === 1 && forms[0] === char ? [] : forms;
}

// The main reading is the most used one (Unihan's kHanyuPinlu where it has figures, else the
// frequency in jieba's list of the words and idioms that read the character so) when it is
// used at least twice as often as the first reading chosen so far (pinyin-pro's reading of the
// lone character); the other readings follow by the same weight.
export function orderReadings(chars, entries, counts, tally = { add() {} }) {
  const byWords = new Map();
  for (const e of entries) {
    const n = counts.get(e.title) || 0;
    if (!n) continue;
    [...e.title].forEach((ch, i) => {
      const s = e.syllables[i];
      if (!s) return;
      let m = byWords.get(ch);
      if (!m) byWords.set(ch, (m = new Map()));
      m.set(s, (m.get(s) || 0) + n);
    });
  }
  for (const c of chars) {
    const pinlu = new Map(c.pinlu.filter(([r, n]) => n > 0 && c.readings.includes(r)));
    const weights = pinlu.size ? pinlu : (byWords.get(c.char) || new Map());
    const w = (r) => weights.get(r) || 0;
    const order = c.readings.map((r, i) => [r, w(r), i]).sort((a, b) => b[1] - a[1] || a[2] - b[2]);
    const first = c.readings[0];
    const top = order[0][0];
    const main = top !== first && w(top) >= 2 * w(first) ? top : first;
    if (main !== first) tally.add('main reading of a character changed to its most used one');
    c.readings = [main, ...order.map((o) => o[0]).filter((r) => r !== main)];
    c.keys = [...new Set(c.readings.map(tonelessKey))].filter(isKey);
  }
}

// CC-CEDICT's glosses of a character, per reading (了: le "(completed action marker)…",
// liǎo "to finish; …"). `c.glosses` is a list of [reading, glosses] in reading order.
export function addCharacterGlosses(chars, cedict, tally = { add() {} }) {
  const byChar = new Map();
  for (const { traditional, simplified, numbered, glosses } of cedict) {
    for (const ch of new Set([simplified, traditional])) {
      if ([...ch].length !== 1) continue;
      let m = byChar.get(ch);
      if (!m) byChar.set(ch, (m = new Map()));
      const reading = numberedToMarked(numbered.toLowerCase());
      const list = m.get(reading) || [];
      for (const g of glosses.map(cleanGloss)) {
        if (!list.includes(g)) list.push(g);
      }
      m.set(reading, list);
    }
  }
  // "variant of 隻|只[zhi1]" says nothing of the meaning when the reading has real glosses.
  const isPointer = (g) => /^(old |unofficial |archaic |erroneous |Japanese )?variant of |^see /.test(g);
  const meaningful = (list) => {
    const real = list.filter((g) => !isPointer(g));
    return (real.length ? real : list).slice(0, MAX_GLOSSES);
  };
  for (const c of chars) {
    const m = byChar.get(c.char);
    c.glosses = m ? c.readings.filter((r) => m.has(r)).map((r) => [r, meaningful(m.get(r))]) : [];
    if (c.glosses.length) tally.add('character with CC-CEDICT glosses per reading');
  }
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
    if (QUOTES.includes(s)) continue;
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

// CC-CEDICT's entries by simplified headword. Entries that differ only in their traditional
// form (這裡, 這裏) are merged, and a gloss that only points at the headword itself
// ("variant of 这里（zhè lǐ）") is left out when there are others.
export function cedictIndex(cedict) {
  const bySimplified = new Map();
  for (const { simplified, numbered, glosses, classifiers } of cedict) {
    let list = bySimplified.get(simplified);
    if (!list) bySimplified.set(simplified, (list = []));
    const pinyin = erhuaText(numberedTextToMarked(numbered));
    let entry = list.find((x) => x.pinyin === pinyin);
    if (!entry) {
      list.push((entry = { numbered, pinyin, glosses: [], classifiers: [] }));
    }
    for (const g of glosses.map(cleanGloss)) {
      if (!entry.glosses.includes(g)) entry.glosses.push(g);
    }
    for (const c of classifiers) {
      if (!entry.classifiers.includes(c)) entry.classifiers.push(c);
    }
  }
  for (const [title, list] of bySimplified) {
    for (const entry of list) {
      const self = new RegExp(`^(\\S+ )?variant of ${title}（`);
      const real = entry.glosses.filter((g) => !self.test(g));
      if (real.length) entry.glosses = real;
    }
    // Common words before proper names, brands and titles, which CC-CEDICT writes with a
    // capital (基地 "base" before "al-Qaeda", 统一 "to unify" before "7-Eleven").
    list.sort((a, b) => Number(isProperName(a)) - Number(isProperName(b)));
  }
  return bySimplified;
}

function isProperName(entry) {
  return /^[A-Z]/.test(entry.numbered);
}

// "yī diǎn r" -> "yī diǎnr": CC-CEDICT's 儿化 r joined to its syllable.
function erhuaText(pinyin) {
  return pinyin.replace(/ r(?= |$)/g, 'r');
}

// cnchar-data writes characters it could not encode as ASCII or full-width letters and
// digits ("不febf", "拳q") and uses small-form commas in some titles.
const BROKEN_TITLE = /[A-Za-z0-9\uff10-\uff19\uff21-\uff3a\uff41-\uff5a\ue000-\uf8ff\ufffd]/;
function mendTitle(title, isKnown) {
  const t = title.replace(/﹐/g, '，').replace(/﹑/g, '、');
  return t.includes('”') ? restoreOpeningQuotes(t, isKnown) : t;
}

export function buildWordsAndIdioms(chars, explanations, pkg,
  { jiebaWords = [], jieba = null, opencc = null, tally = new Tally() } = {}) {
  const { cnchar, pinyin, complete, cedict } = pkg;
  const charMap = new Map(chars.map((c) => [c.char, c]));
  const pinyinOf = makePinyinOf(pinyin, charMap);
  const idiomTitles = cnchar.idiom.dict.idiom;
  const idiomSet = new Set(idiomTitles);
  const cedictWords = cedictIndex(cedict);
  const everyday = new Set(jiebaWords.slice(0, EVERYDAY_WORDS));

  const makeEntry = (title, extra) => {
    const reading = correctReading(title, pinyinOf(title), cedictWords.get(title), tally);
    return {
      title,
      syllables: reading.syllables,
      pinyin: pinyinText(reading.display),
      key: firstKey(reading.syllables),
      weight: weightOf(complete, title),
      rarity: rarity(title, charMap),
      ...extra,
    };
  };

  // Known words and idioms, for putting back lost opening quotes.
  const known = new Set([...explanations.keys(), ...idiomTitles, ...jiebaWords]);
  // Words for putting back the "：" before a first example: jieba's, with their parts of speech.
  let lexicon = null;
  if (jieba) {
    const segmenter = new Segmenter(jieba.counts);
    lexicon = {
      cut: (text) => segmenter.cut(text),
      isWord: (w) => jieba.counts.has(w) || known.has(w),
      tagOf: (w) => jieba.tags.get(w),
    };
  }
  const repairOne = (title, text, idiom) =>
    repairSenses(text, title, { isKnown: (w) => known.has(w), lexicon, tally, idiom });
  // The senses, and the homographs with theirs where the source merged several into one text.
  const groupsOf = new Map();
  const repair = (title, text, idiom = false) => {
    const groups = splitHomographs(text, title)
      .map((g) => ({ ...g, senses: repairOne(title, g.text, idiom) }))
      .filter((g) => g.senses.length);
    if (groups.some((g) => g.number)) {
      groupsOf.set(title, groups);
      tally.add('homograph split off with its reading', groups.filter((g) => g.reading).length);
    }
    return groups.flatMap((g) => g.senses);
  };
  const withHomographs = (entry) => {
    const groups = groupsOf.get(entry.title);
    if (groups) {
      entry.homographs = groups.map((g) => ({
        number: g.number,
        pinyin: g.reading ? homographReading(g.reading, entry.syllables) : entry.pinyin,
        senses: g.senses,
      }));
    }
    return entry;
  };

  const words = [];
  const wordTitles = new Set();
  for (const [raw, text] of explanations) {
    const title = mendTitle(raw, (w) => known.has(w));
    if (BROKEN_TITLE.test(title) || idiomSet.has(title) || wordTitles.has(title)) continue;
    const s = repair(title, text);
    const entries = cedictWords.get(title);
    if (!s.length) {
      // Nothing left of the Chinese explanation: CC-CEDICT's glosses, else no row.
      if (entries) {
        tally.add('word without senses: CC-CEDICT glosses instead');
        wordTitles.add(title);
        words.push(makeEntry(title, { cedict: entries }));
      } else {
        tally.add('word without senses left out');
      }
      continue;
    }
    wordTitles.add(title);
    // Everyday words: CC-CEDICT's gloss stands above the senses, which often open on a
    // classical one (校长 "古代士卒一队之长").
    const gloss = entries && everyday.has(title) ? entries : null;
    words.push(withHomographs(makeEntry(title, { senses: s, gloss })));
  }

  // Frequent modern words that cnchar-data lacks: English glosses from CC-CEDICT.
  const frequent = Object.entries(complete)
    .filter(([t, e]) => [...t].length >= 2 && Array.isArray(e) && typeof e[1] === 'number')
    .sort((a, b) => b[1][1] - a[1][1])
    .slice(0, COMMON_WORDS)
    .map(([t]) => t);
  let fromCedict = 0;
  const addFromCedict = (title, what) => {
    if (wordTitles.has(title) || idiomSet.has(title) || [...title].length < 2) return;
    const entries = cedictWords.get(title);
    if (!entries) return;
    wordTitles.add(title);
    words.push(makeEntry(title, { cedict: entries }));
    tally.add(what);
    fromCedict++;
  };
  for (const title of frequent) addFromCedict(title, 'frequent word added from CC-CEDICT (pinyin-pro)');
  for (const title of jiebaWords.slice(0, EVERYDAY_WORDS)) {
    addFromCedict(title, 'everyday word added from CC-CEDICT (jieba)');
  }
  for (const title of RECENT_WORDS) addFromCedict(title, 'recent word added from CC-CEDICT');

  const idioms = [];
  for (const title of idiomTitles) {
    const s = explanations.has(title) ? repair(title, explanations.get(title), true) : [];
    if (s.length) {
      idioms.push(withHomographs(makeEntry(title, { senses: s })));
      continue;
    }
    const entries = cedictWords.get(title);
    if (entries) {
      tally.add('idiom without senses: CC-CEDICT glosses instead');
      idioms.push(makeEntry(title, { senses: [], cedict: entries }));
    } else {
      tally.add('idiom without senses left out');
    }
  }
  // Pointers to entries that do not exist: through a variant form, else gone; an entry left
  // with nothing shows its CC-CEDICT glosses or is left out.
  const variantsOf = variantTable(opencc);
  const cedictPointer = (title) => {
    for (const e of cedictWords.get(title) || []) {
      for (const g of e.glosses) {
        const m = /^(?:(?:old |archaic |erroneous )?variant of|see(?: also)?) ([^\s（]+)（/.exec(g);
        if (m) return m[1];
      }
    }
    return null;
  };
  const titles = new Set(wordTitles);
  for (const e of idioms) titles.add(e.title);
  const leftOut = new Set();
  let pending = [...words, ...idioms].filter((e) => e.senses && e.senses.some((x) => POINTER_START.test(x)));
  for (let round = 0; round < 3 && pending.length; round++) {
    let emptied = 0;
    for (const e of pending) {
      const before = e.senses.length;
      mapSenses(e, (sense) => resolvePointers(sense, e.title, { titles, variantsOf, cedictPointer, tally }));
      if (e.senses.length || !before) continue;
      emptied++;
      const entries = cedictWords.get(e.title);
      const kind = idiomSet.has(e.title) ? 'idiom' : 'word';
      if (entries) {
        tally.add(`${kind} left with only pointers to nothing: CC-CEDICT glosses instead`);
        delete e.gloss;
        delete e.homographs;
        e.cedict = entries;
      } else {
        tally.add(`${kind} left with only pointers to nothing: left out`);
        leftOut.add(e);
        titles.delete(e.title);
      }
    }
    if (!emptied) break;
    pending = pending.filter((e) => !leftOut.has(e) && e.senses && e.senses.length);
  }
  if (leftOut.size) {
    for (const list of [words, idioms]) {
      let n = 0;
      for (const e of list) if (!leftOut.has(e)) list[n++] = e;
      list.length = n;
    }
  }
  relateIdioms(idioms, new Set(idioms.map((e) => e.title)));

  words.sort(commonFirst);
  idioms.sort(commonFirst);
  words.forEach((w, i) => { w.id = i + 1; });
  idioms.forEach((w, i) => { w.id = i + 1; });
  return { words, idioms, fromCedict };
}

// The reading the source gives a homograph ("kěyǐ", "bāng·zi", "kāi∥fāng"), spaced like the
// entry's own syllables where its letters are the same ("kě yǐ", "bāng zi"); else as written,
// without the marks of the neutral tone and of a separable word.
export function homographReading(reading, syllables) {
  const plain = reading.replace(/[·∥\s]/gu, '');
  const keys = syllables.map((x) => (isSyllable(x) ? tonelessKey(x) : ''));
  if (keys.some((k) => !k) || tonelessKey(plain) !== keys.join('')) return plain;
  const chars = [...plain.normalize('NFC')];
  const out = [];
  let at = 0;
  for (const k of keys) {
    out.push(chars.slice(at, at + k.length).join(''));
    at += k.length;
  }
  return out.join(' ');
}

// Syllables of a title with CC-CEDICT's reading put in where it disagrees with pinyin-pro's on
// a syllable's letters or full tone (曾纪泽 zēng, not céng); neutral-tone conventions stay.
// `display` joins a CC-CEDICT 儿化 儿 to its syllable (一点儿 yī diǎnr).
export function correctReading(title, syllables, entries, tally = { add() {} }) {
  const chars = [...title];
  let best = null;
  let bestDiff = Infinity;
  for (const e of entries || []) {
    const tokens = e.numbered.split(/\s+/).filter(Boolean);
    if (tokens.length !== chars.length) continue;
    const marked = tokens.map((t) => numberedToMarked(t.toLowerCase()));
    const diffs = [];
    marked.forEach((m, i) => {
      if (!sameSyllable(m, syllables[i], chars[i])) diffs.push(i);
    });
    if (diffs.length < bestDiff) {
      best = { tokens, marked, diffs };
      bestDiff = diffs.length;
    }
  }
  if (!best) return { syllables, display: syllables };
  const fixed = [...syllables];
  for (const i of best.diffs) fixed[i] = best.marked[i];
  if (best.diffs.length) tally.add('pinyin corrected from CC-CEDICT');
  const display = [];
  fixed.forEach((s, i) => {
    if (chars[i] === '儿' && i > 0 && /^r5$/i.test(best.tokens[i]) && isSyllable(display[display.length - 1] || '')) {
      display[display.length - 1] += 'r';
    } else {
      display.push(s);
    }
  });
  return { syllables: fixed, display };
}

// Two readings of one character count as the same unless their letters or full tones
// differ; a neutral tone on either side, 儿 as r, and anything that is no syllable
// (punctuation, Latin letters) are conventions, not errors.
function sameSyllable(cedict, ours, char) {
  if (!isSyllable(cedict) || !ours || !isSyllable(ours)) return true;
  if (cedict === ours) return true;
  if (char === '儿' && cedict === 'r') return true;
  if (tonelessKey(cedict) !== tonelessKey(ours)) return false;
  const toned = (s) => /[\u0300\u0301\u0304\u030c]/.test(s.normalize('NFD'));
  return !(toned(cedict) && toned(ours));
}

// Each character's variant forms by OpenCC's tables: the characters that share a traditional
// or a simplified form (馀 and 余 both simplify 餘).
export function variantTable(opencc) {
  const groups = new Map();
  const join = (list) => {
    for (const c of list) {
      let g = groups.get(c);
      if (!g) groups.set(c, (g = new Set()));
      for (const d of list) if (d !== c && [...d].length === 1) g.add(d);
    }
  };
  for (const table of opencc ? [opencc.toSimplified, opencc.toTraditional] : []) {
    for (const [from, to] of table) join([from, ...to]);
  }
  return (c) => [...(groups.get(c) || [])];
}

// A sense that only points at other entries ("见“茶馀酒后”。", "亦作“A”、“B”"): a name that is no
// entry is replaced by the entry that a variant form of it is (茶馀酒后 -> 茶余酒后) or that
// CC-CEDICT calls it a variant of (撤消 -> 撤销), else left out; with no name left the sense
// goes (''). Other senses are returned as they are. `titles`: the entries that exist.
const POINTER_START = /^(参见|详见|见|同|即|亦作|也作|又作|或作)“/u;
const POINTER_ONLY = /^(参见|详见|见|同|即|亦作|也作|又作|或作)(“[^“”]+”(?:[、，或]“[^“”]+”)*)[。.]?$/u;
export function resolvePointers(sense, title, { titles, variantsOf = () => [], cedictPointer = () => null,
  tally = { add() {} } }) {
  const m = POINTER_ONLY.exec(sense);
  if (!m) return sense;
  const names = [...m[2].matchAll(/“([^“”]+)”/gu)].map((x) => x[1]);
  const kept = [];
  for (const name of names) {
    const found = titles.has(name) ? name : variantEntry(name, titles, variantsOf) || cedictPointer(name);
    if (!found || !titles.has(found) || found === title) {
      tally.add('pointer to nothing dropped');
      continue;
    }
    if (found !== name) tally.add('pointer resolved through a variant form');
    if (!kept.includes(found)) kept.push(found);
  }
  if (!kept.length) return '';
  return `${m[1]}${kept.map((k) => `“${k}”`).join('、')}。`;
}

function variantEntry(name, titles, variantsOf) {
  let forms = [''];
  for (const c of name) {
    forms = forms.flatMap((f) => [c, ...variantsOf(c)].map((v) => f + v));
    if (forms.length > 256) return null;
  }
  return forms.find((f) => f !== name && titles.has(f)) || null;
}

// Applies `fn` to every sense of an entry (its homographs' too); senses it empties go.
function mapSenses(e, fn) {
  if (e.homographs) {
    for (const g of e.homographs) g.senses = g.senses.map(fn).filter(Boolean);
    e.homographs = e.homographs.filter((g) => g.senses.length);
    e.senses = e.homographs.flatMap((g) => g.senses);
    if (!e.homographs.length) delete e.homographs;
  } else {
    e.senses = e.senses.map(fn).filter(Boolean);
  }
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

// "见“X”", "同“X”": a reference to an entry that exists becomes a link to it; to one that
// does not, it stays plain text. `refs` knows the titles: { words, idioms, tally }.
const REFERENCE = /(参见|亦作|也作|又作|见|同|即)“([^“”]{2,20})”/g;

export function linkReferences(sense, title, refs) {
  let html = '';
  let last = 0;
  for (const m of sense.matchAll(REFERENCE)) {
    const target = m[2];
    let link = null;
    if (target !== title && refs && refs.words.has(target)) {
      link = scriptLink('DoViewCiXiangxi', [target], target);
    } else if (target !== title && refs && refs.idioms.has(target)) {
      link = scriptLink('DoViewChengyuJieshi', [target], target);
    }
    if (refs && refs.tally) refs.tally.add(link ? 'reference linked' : 'reference to a missing entry kept as text');
    if (!link) continue;
    const at = m.index + m[1].length + 1;
    html += escapeHtml(sense.slice(last, at)) + link;
    last = at + target.length;
  }
  return html + escapeHtml(sense.slice(last));
}

function sensesHtml(list, title, refs) {
  const item = (s) => linkReferences(s, title, refs);
  if (list.length === 1) return `<p>${item(list[0])}</p>`;
  return `<ol>${list.map((s) => `<li>${item(s)}</li>`).join('')}</ol>`;
}

const SUPERSCRIPT = ['', '¹', '²', '³', '⁴', '⁵', '⁶', '⁷', '⁸', '⁹'];

// The senses of an entry, under a small heading per homograph where it has several
// ("可以¹ kě yǐ", "可以² kě yǐ").
function entrySensesHtml(e, refs) {
  if (!e.homographs) return sensesHtml(e.senses, e.title, refs);
  // Always a list, so that each homograph's senses read alike under their heading.
  return e.homographs.map((g) => `<h3>${escapeHtml(e.title)}${SUPERSCRIPT[g.number] || ''} ` +
    `${escapeHtml(g.pinyin)}</h3><ol>${g.senses.map((x) => `<li>${linkReferences(x, e.title, refs)}</li>`).join('')}</ol>`)
    .join('');
}

function headingHtml(e) {
  return `<h2><b>${escapeHtml(e.title)}</b> ${escapeHtml(e.pinyin)}</h2>`;
}

const CEDICT_NOTE = '<p>英文释义出自 CC-CEDICT（CC BY-SA 4.0）。</p>';

// CC-CEDICT entries as list items; the reading is shown when there are several or it differs
// from the entry's own.
function cedictItems(e, list) {
  const single = list.length === 1 && list[0].pinyin.toLowerCase() === e.pinyin.toLowerCase();
  return list.map((c) => {
    const reading = single ? '' : `[${escapeHtml(c.pinyin)}] `;
    const cls = c.classifiers.length ? `（量词：${escapeHtml(c.classifiers.join('、'))}）` : '';
    return `<li>${reading}${escapeHtml(c.glosses.join('; '))}${cls}</li>`;
  }).join('');
}

// One line of English for an everyday word: the glosses of the CC-CEDICT entry read like the
// word, else of the first.
function glossLine(e, list) {
  const same = list.find((c) => c.pinyin.toLowerCase() === e.pinyin.toLowerCase()) || list[0];
  return same.glosses.join('; ');
}

export function wordHtml(w, refs) {
  const add = SHENGCI_LINK_SLOT;
  if (w.cedict) {
    const first = w.cedict[0].glosses[0] || '';
    return {
      jiben: `<p>${escapeHtml(w.pinyin)}</p><p>${escapeHtml(truncate(first, SHORT_SENSE))}</p>`,
      xiangxi: `<div class="box_content">${add}${headingHtml(w)}<ol>${cedictItems(w, w.cedict)}</ol>` +
        `${CEDICT_NOTE}</div>`,
    };
  }
  const sense = `<p>${escapeHtml(truncate(w.senses[0], SHORT_SENSE))}</p>`;
  if (w.gloss) {
    const line = `<p><b>英文</b>：${escapeHtml(glossLine(w, w.gloss))}</p>`;
    return {
      jiben: `<p>${escapeHtml(w.pinyin)}</p>${line}${sense}${CEDICT_NOTE}`,
      xiangxi: `<div class="box_content">${add}${headingHtml(w)}${line}` +
        `${entrySensesHtml(w, refs)}${CEDICT_NOTE}</div>`,
    };
  }
  return {
    jiben: `<p>${escapeHtml(w.pinyin)}</p>${sense}`,
    xiangxi: `<div class="box_content">${add}${headingHtml(w)}${entrySensesHtml(w, refs)}</div>`,
  };
}

export function idiomHtml(e, refs) {
  let body = e.senses.length ? entrySensesHtml(e, refs) : '';
  if (!e.senses.length && e.cedict) body = `<ol>${cedictItems(e, e.cedict)}</ol>${CEDICT_NOTE}`;
  return `<div class="box_content">${SHENGCI_LINK_SLOT}${headingHtml(e)}${body}</div>`;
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
  if (e.cedict && e.cedict.length) return truncate(e.cedict[0].glosses.join('; '), SHORT_SENSE);
  return '';
}

function usesCedict(e) {
  return !(e.senses && e.senses.length) && Boolean(e.cedict && e.cedict.length);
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
  const shown = [...[...groups.values()].flat(), ...idioms.map((i) => i.entry)];
  if (shown.some(usesCedict)) html += CEDICT_NOTE;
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
  if (c.glosses && c.glosses.length) {
    for (const [r, g] of c.glosses) lines.push(`<b>英文</b>（${escapeHtml(r)}）：${escapeHtml(g.join('; '))}`);
  } else if (c.definition) {
    lines.push(field('英文', escapeHtml(c.definition)));
  }
  if (hasXiangxi) {
    lines.push(scriptLink('DoViewZiXiangxi', [c.char], `查看“${c.char}”的词语和成语`,
      `${c.char}的详细解释`));
  }
  return lines.map((l) => `<p>${l}</p>`).join('') +
    (c.glosses && c.glosses.length ? CEDICT_NOTE : '');
}
