// Repairs of cnchar-data's explanation texts. The source went through a lossy encoding
// conversion: "。" merged with the next character into one symbol, small-form punctuation,
// byte-shifted runs (mojibake), hex placeholders for characters it could not encode, lost
// opening quotes and numbered senses run together. Each rule below is one small function;
// what can be put back is, what cannot is dropped. Every rule counts what it did into a
// `Tally` so the build can report it.

export class Tally {
  constructor() { this.counts = new Map(); }
  add(name, n = 1) { if (n) this.counts.set(name, (this.counts.get(name) || 0) + n); }
  get(name) { return this.counts.get(name) || 0; }
  entries() { return [...this.counts.entries()].sort((a, b) => (a[0] < b[0] ? -1 : 1)); }
}

const noTally = { add() {} };

// "。" + a character squeezed into one symbol, read off the contexts
// (◇用 = 。后用, 『族 = 。汉族, 〓南 = 。湖南, ∮北 = 。河北, ∠称 = 。合称, ⊥帝 = 。和帝,
// →骑 = 。胡骑, §色 = 。红色, 』 = 。夯).
export const SQUEEZED = {
  '◇': '后', '『': '汉', '〓': '湖', '∮': '河', '∠': '合', '⊥': '和', '→': '胡', '§': '红',
  '』': '夯',
};
// Rarer ones, all of them "。" + a character read h… like the ones above, put back only between
// Chinese characters, since most are also signs of formulas ("a≤x≤b", "1∶10万"): ≤很 (方言≤多),
// ±豪 (飒爽±迈), ∷核 (∷仁可食), ∥何 (∥等为七), ‖含 (‖贬义), ￠洪 (￠武十五年), ♂横 (♂贯中国),
// ∝贺 (∝龙任总指挥), ≮黑 (≮色雄马), ◆呼 (◆吸也相互关联), ∨号 (∨犀首), ∶好 (∶人、坏人),
// ♀衡 (♀乃穿壁), 〗航 (〗运便利; not the 〗 that closes a 〖), ≈灰 (≈色), ●厚 (●度约为).
export const SQUEEZED_BETWEEN = {
  '≤': '很', '±': '豪', '∷': '核', '∥': '何', '‖': '含', '￠': '洪', '♂': '横', '∝': '贺',
  '≮': '黑', '◆': '呼', '∨': '号', '∶': '好', '♀': '衡', '〗': '航', '≈': '灰', '●': '厚',
};
export const SQUEEZED_BETWEEN_RE = new RegExp(
  `(?<=[\\u3400-\\u9fff，、；）”》])([${Object.keys(SQUEEZED_BETWEEN).join('')}])(?=[\\u3400-\\u9fff])`, 'gu');

export function unsqueezePeriods(text, tally = noTally) {
  // "-→" and "=→" are arrows of chemical equations.
  return text.replace(/(^|[\s\S])([◇『〓∮∠⊥→§』])/g, (all, before, sym) => {
    if (sym === '→' && /[-=+\w]/.test(before)) return all;
    tally.add(`squeezed ${sym} -> 。${SQUEEZED[sym]}`);
    const stop = before === '' || /[。！？\s]/.test(before) ? '' : '。';
    return `${before}${stop}${SQUEEZED[sym]}`;
  }).replace(SQUEEZED_BETWEEN_RE, (sym, _s, at, whole) => {
    if (sym === '〗' && whole.lastIndexOf('〖', at) > whole.lastIndexOf('〗', at - 1)) return sym;
    tally.add(`squeezed ${sym} -> 。${SQUEEZED_BETWEEN[sym]}`);
    return `。${SQUEEZED_BETWEEN[sym]}`;
  });
}

const SMALL_FORMS = { '﹐': '，', '﹑': '、', '﹔': '；', '﹕': '：', '﹝': '〔', '﹞': '〕' };

export function smallFormPunctuation(text, tally = noTally) {
  return text.replace(/[﹐﹑﹔﹕﹝﹞]/g, (c) => {
    tally.add(`small form ${c} -> ${SMALL_FORMS[c]}`);
    return SMALL_FORMS[c];
  });
}

// In entries that use ～ the examples are separated by a bopomofo letter or a stroke
// character standing for ｜.
export function exampleSeparators(text) {
  return text.includes('～') ? text.replace(/[ㄧ丨]/g, '｜') : text;
}

// Straight double quotes become “…”; only balanced pairs on one line are turned.
export function curlyQuotes(text) {
  return text.replace(/"([^"\n]*)"/g, '“$1”');
}

// Numbered senses: "1.…\n2.…", also when a later number runs on in the same line
// ("5.丈夫之母。 6.妻子。"). Only the next number in order (or one a few further on, where
// the source skipped some) starts a sense, so "1.5亿" or a year never does. Circled numbers (①②) start senses wherever they stand.
export function splitSenses(text, tally = noTally) {
  const out = [];
  let expected = 1;
  const rest = text;
  const re = /(^|[\s。；”）)！？])(\d{1,2})[.．、](?=\D)/g;
  let last = 0;
  const parts = [];
  let m;
  while ((m = re.exec(rest)) !== null) {
    const n = Number(m[2]);
    // The source now and then skips numbers ("… 11.… 16.…").
    if (n !== expected && !(n > expected && n <= expected + 5 && n > 2)) continue;
    const at = m.index + m[1].length;
    if (n > 1 && !/\n[ \t]*$/.test(rest.slice(0, at))) tally.add('inline numbered sense split');
    parts.push(rest.slice(last, at));
    last = at + m[2].length + 1;
    expected = n + 1;
  }
  parts.push(rest.slice(last));
  for (const p of parts) {
    const circled = p.split(/(?=[①-⑳])/);
    if (circled.length > 1) tally.add('circled senses split', circled.filter((c) => /^[①-⑳]/.test(c)).length);
    for (const c of circled) out.push(c.replace(/^[①-⑳]/, ''));
  }
  return out.map((s) => s.replace(/\s+/g, ' ').trim()).filter((s) => s.length > 0);
}

// "(645页)": page numbers of the printed dictionary the text was taken from.
export function dropPageReferences(sense, tally = noTally) {
  return sense.replace(/\s*[(（]\d{1,4}页[)）]/g, () => {
    tally.add('page reference dropped');
    return '';
  });
}

// Characters of a byte-shifted run: box drawing, enclosed numbers, full-width Latin letters,
// replacement and private-use characters, kana or Cyrillic capitals amid Chinese text.
export const MOJIBAKE = /[\u2500-\u257f\u2488-\u249b\uff21-\uff3a\uff41-\uff5a\ufffd\ue000-\uf8ff]|[\u4e00-\u9fff][\u3040-\u30ff]+[\u4e00-\u9fff]|[\u4e00-\u9fff][\u0410-\u042f]/u;
// Hex code points standing for characters the source could not encode: "(fdd1)", "??3711",
// and bare ones such as "fda3" inside Chinese text. Years such as "(1264)" are not.
export const PLACEHOLDER = /[(（](?=[0-9a-f]*[a-f])(?=[0-9a-f]*[0-9])[0-9a-f]{4}[)）]|\?\?[0-9a-f]{2,}|(?<=[\u4e00-\u9fff])(?=[0-9a-f]*[a-f])(?=[0-9a-f]*[0-9])[0-9a-f]{4}(?![A-Za-z0-9])/u;

// More debris of the same conversion, found in the explanations only (CC-CEDICT's English
// may hold kana or Latin-1 letters rightly): kana or bopomofo, full-width digits or Latin-1
// letters that are no pinyin next to a Chinese character ("又称聒颉薄５プ右吨参铮"), formula
// subscripts turned into rare characters ("c琻璵", "a璶", "x璱", "﹏"), "[]" of a lost
// fraction bar, and hex placeholders of letters only before a full-width sign ("兵feef＃").
export const DEBRIS = new RegExp([
  '[\\u3040-\\u30ff\\u3105-\\u312f]',
  '[\\u3400-\\u9fff][\\uff10-\\uff19]|[\\uff10-\\uff19][\\u3400-\\u9fff]',
  '[\\u3400-\\u9fff][\\u00a1-\\u00a6\\u00a8-\\u00af\\u00b4\\u00b8-\\u00bf\\u00c0-\\u00df\\u00e2-\\u00e7\\u00ea\\u00eb\\u00ee-\\u00f1\\u00f4-\\u00f6\\u00f8\\u00fb\\u00fd-\\u00ff]',
  '[\\u00a1-\\u00a6\\u00a8-\\u00af\\u00b4\\u00b8-\\u00bf\\u00c0-\\u00df\\u00e2-\\u00e7\\u00ea\\u00eb\\u00ee-\\u00f1\\u00f4-\\u00f6\\u00f8\\u00fb\\u00fd-\\u00ff][\\u3400-\\u9fff]',
  '[A-Za-z0-9][琻璵璶璱璦璸璹]|[琻璶璱璦]|﹏|\\[\\]',
  '(?<=[\\u3400-\\u9fff])[a-f]{4}(?=[\\uff01-\\uff0f\\uff1a-\\uff20])',
  '[\\u3400-\\u9fff][@_]|[@_][\\u3400-\\u9fff]',
].join('|'), 'u');

// A character the source lost and wrote as "?", "■" or "□" (沿海 亦作"?海"; a "?" that ends a
// question has become "？" by then).
export const LOST_CHARACTER = /(?<=[\u3400-\u9fff“‘])\?|\?(?=[\u3400-\u9fff”’，。；、;])|^\?|[■□]/u;

export function isGarbled(text) {
  return MOJIBAKE.test(text) || PLACEHOLDER.test(text);
}

// Garbled, or holding the debris or a lost character above: not to be shown.
export function isDamaged(text) {
  return isGarbled(text) || DEBRIS.test(text) || LOST_CHARACTER.test(text);
}

// A "?" that ends a question ("契佛心否?'", "何如?") is a full-width "？"; one between two
// Chinese characters that follows no question word stands for a lost character and stays.
export function questionMarks(sense, tally = noTally) {
  return sense.replace(/(?<=([\u3400-\u9fff])[”’"']?)\?(?=([\s\S]?))/gu, (q, before, after, at, whole) => {
    const asks = /[吗呢否乎耶哉邪欤么何谁焉]/u.test(before);
    if (!asks && !/^([”’"'\s!?！？)）]|)$/u.test(after)) return q;
    // A short quoted term ("亲?") is a word with a lost character, not a question.
    const open = Math.max(whole.lastIndexOf('“', at), whole.lastIndexOf('"', at - 1));
    if (!asks && open >= 0 && at - open <= 6 && /^[”"]$/u.test(after)) return q;
    tally.add('question mark made full-width');
    return '？';
  });
}

// Clauses that name a form with a lost character. A reference ("亦作“亲?”", "见“摇头?脑”")
// names a variant whose character is gone for good: the clause goes. A quoted term that is the
// headword with a character lost is the headword (王孙草 以"王]草"指…). An author's name lost
// before a book title ("语本晋□□《莲社高贤传》") goes with its dynasty.
const LOST_IN_TERM = /[?■□\]\[@_]/u;
export function dropLostCharacterClauses(sense, title, tally = noTally) {
  let out = sense.replace(/(参见|亦作|也作|又作|或作|一作|作|见|同|即|通)“([^“”]*)”([。；，、]?)/gu,
    (all, lead, term) => {
      if (!LOST_IN_TERM.test(term) || isGarbled(term)) return all;
      tally.add('reference with a lost character dropped');
      return '';
    });
  out = out.replace(/“([^“”]*)”/gu, (all, term) => {
    if (!LOST_IN_TERM.test(term) || !matchesWithLost(term, title)) return all;
    tally.add('lost character put back from the headword');
    return `“${title}”`;
  });
  // A transliteration that lost a letter ("梵语m?ra", "(mah?vairocana)") goes; the Chinese
  // around it stays.
  out = out.replace(/\s*[（(][^（）()]*[A-Za-z]\?[^（）()]*[)）]|\s*[［[][^［］[\]]*[A-Za-z]\?[^［］[\]]*[］\]]/gu, () => {
    tally.add('transliteration with a lost letter dropped');
    return '';
  });
  out = out.replace(/[A-Za-z\u00e0-\u00fc\u0101-\u01dc-]*(?:[A-Za-z]\?|\?[A-Za-z])[A-Za-z\u00e0-\u00fc\u0101-\u01dc?-]*/gu, () => {
    tally.add('transliteration with a lost letter dropped');
    return '';
  });
  out = out.replace(/[\u4e00-\u9fff]?[□■]+(?=《)/gu, () => {
    tally.add('lost author name dropped');
    return '';
  });
  return out.replace(/^[。；，、\s]+/u, '');
}

function matchesWithLost(term, title) {
  const a = [...term];
  const b = [...title];
  return a.length === b.length && a.some((c) => LOST_IN_TERM.test(c)) &&
    a.every((c, i) => c === b[i] || LOST_IN_TERM.test(c));
}

// A sense whose garbled part is one of its "｜"-separated examples keeps the others; a
// garbled definition (or first example, which runs into it) loses the whole sense.
export function dropGarbled(sense, tally = noTally) {
  if (!isDamaged(sense)) return sense;
  const pieces = sense.split('｜');
  if (pieces.length > 1 && !isDamaged(pieces[0])) {
    const kept = pieces.filter((p) => !isDamaged(p));
    tally.add('garbled example dropped', pieces.length - kept.length);
    let out = kept.join('｜');
    if (!/[。！？”]$/.test(out)) out += '。';
    return out;
  }
  // Sentences before the first garbled one stand on their own.
  const sentences = sense.match(/[^。！？]+[。！？]*/g) || [];
  const bad = sentences.findIndex(isDamaged);
  if (bad > 0 && !pieces[0].slice(0, sentences.slice(0, bad).join('').length).includes('｜')) {
    tally.add('garbled sentence dropped');
    return sentences.slice(0, bad).join('');
  }
  tally.add('garbled sense dropped');
  return '';
}

const REF_MARKERS = '见同通即作称为叫曰谓用以是如说名号';
const BOUNDARY = /[，。；：、（）()“”‘’《》〈〉\s｜！？]/;

// The source lost the opening “ of most quotes: "简称中国”" for 简称“中国”. The quote is
// put back before the longest known word or idiom that ends at the ” and follows a word
// such as 称, 见, 即, 同 or 用; failing that before the term after 称/叫/作/为, or the longest
// known word; a lone ” that fits none is removed.
export function restoreOpeningQuotes(sense, isKnown, tally = noTally) {
  if (!sense.includes('”')) return sense;
  const chars = [...sense];
  let depth = 0;
  const out = [];
  for (let i = 0; i < chars.length; i++) {
    const c = chars[i];
    if (c === '“') depth++;
    if (c !== '”') { out.push(c); continue; }
    if (depth > 0) { depth--; out.push(c); continue; }
    let start = out.length;
    while (start > 0 && !BOUNDARY.test(out[start - 1]) && out.length - start < 12) start--;
    const span = out.slice(start);
    let at = -1;
    for (let len = span.length; len >= 1 && at < 0; len--) {
      const word = span.slice(span.length - len).join('');
      const before = span[span.length - len - 1];
      const whole = len === span.length;
      if ((whole || REF_MARKERS.includes(before)) && (len === 1 || isKnown(word))) at = span.length - len;
    }
    // A term right after 称/叫/作/为 ("俗称电石”", "亦作匠心独出”") is the quoted one even
    // when unknown.
    for (let j = span.length - 2; j >= 0 && at < 0; j--) {
      if ('称叫作为'.includes(span[j]) && span.length - j - 1 <= 8) at = j + 1;
    }
    for (let len = span.length; len >= 2 && at < 0; len--) {
      if (isKnown(span.slice(span.length - len).join(''))) at = span.length - len;
    }
    if (at < 0) {
      tally.add('stray closing quote removed');
      continue;
    }
    out.splice(start + at, 0, '“');
    out.push('”');
    tally.add('opening quote restored');
  }
  return out.join('');
}

// Latin letters the source lower-cased: chemical formulas after 化学式/分子式 ("co" -> "CO",
// "cac2" -> "CaC2"), a letter before 股/型/超 ("a股" -> "A股") and a few fixed abbreviations.
const TWO_LETTER = new Set(['Cl', 'Na', 'Ca', 'Mg', 'Al', 'Zn', 'Fe', 'Cu', 'Ag', 'Mn', 'Ba', 'Si',
  'Hg', 'Pb', 'Sn', 'Br', 'Cr', 'Li', 'Be', 'Au', 'Pt', 'Ni', 'Co', 'He', 'Ne', 'Ar', 'Sr', 'Ti']);
const ONE_LETTER = new Set([...'HBCNOFPSKVIWUYD']);

export function formulaCase(formula) {
  const out = [];
  let i = 0;
  const s = formula;
  while (i < s.length) {
    const c = s[i];
    if (!/[a-z]/.test(c)) { out.push(c); i++; continue; }
    // x and y stand for numbers ("xSiO2·yH2O").
    if ((c === 'x' || c === 'y') && /[a-z]/.test(s[i + 1] || '')) { out.push(c); i++; continue; }
    const two = c.toUpperCase() + (s[i + 1] || '');
    // "co" is carbon and oxygen; cobalt is rarely written in a lower-cased formula.
    if (TWO_LETTER.has(two) && two !== 'Co') { out.push(two); i += 2; continue; }
    if (ONE_LETTER.has(c.toUpperCase())) { out.push(c.toUpperCase()); i++; continue; }
    return null;
  }
  return out.join('');
}

const ABBREVIATIONS = {
  dna: 'DNA', rna: 'RNA', atp: 'ATP', gdp: 'GDP', gnp: 'GNP', cpu: 'CPU', ufo: 'UFO', aids: 'AIDS',
  cd: 'CD', vcd: 'VCD', dvd: 'DVD', usb: 'USB', wto: 'WTO', nba: 'NBA', ic: 'IC', pc: 'PC',
  tv: 'TV', sos: 'SOS', ktv: 'KTV', mtv: 'MTV', ct: 'CT', led: 'LED', lcd: 'LCD', cctv: 'CCTV',
};

export function restoreUpperLatin(sense, tally = noTally) {
  let out = sense.replace(/(化学式|分子式|化学符号|元素符号)(为|是)?([a-z][a-z0-9()·]*)/g,
    (all, lead, verb, formula) => {
      const fixed = formulaCase(formula);
      if (!fixed) return all;
      tally.add('formula upper-cased');
      return `${lead}${verb || ''}${fixed}`;
    });
  out = out.replace(/(?<![A-Za-z])([a-z])(?=”?(股|型|超|肝|字形|字头))/g, (l) => {
    tally.add('letter before 股/型/超 upper-cased');
    return l.toUpperCase();
  });
  out = out.replace(/°c(?![A-Za-z])/g, () => {
    tally.add('°c upper-cased');
    return '°C';
  });
  out = out.replace(/(?<![A-Za-z])([a-z]{2,4})(?![A-Za-z])/g, (w) => {
    const up = ABBREVIATIONS[w];
    if (!up) return w;
    tally.add('abbreviation upper-cased');
    return up;
  });
  return out;
}

// A sense cut off mid-sentence ("形容地域广阔，") keeps its complete sentences; with none
// it is dropped.
export function trimCutOff(sense, tally = noTally) {
  if (!/[，、；：“《（(]$/.test(sense)) return sense;
  const end = Math.max(sense.lastIndexOf('。'), sense.lastIndexOf('！'), sense.lastIndexOf('？'));
  if (end < 0) {
    tally.add('cut-off sense dropped');
    return '';
  }
  tally.add('cut-off sense trimmed');
  return sense.slice(0, end + 1);
}

// Half-width punctuation inside Chinese text ("知己亲近;关系密切", "参看'能'条") is written
// full-width: ; : , ! next to a Chinese character or a Chinese closing mark, and straight single
// quotes that pair up around Chinese text. Latin, formulas and times ("10:30") are left alone.
const HAN = '\\u3400-\\u9fff';
const FULL_WIDTH = { ';': '；', ':': '：', ',': '，', '!': '！' };
const HALF_WIDTH = new RegExp(`(?<=[${HAN}”’）》。])[;:,!]|[;:,!](?=[${HAN}“‘（《])`, 'gu');
const SINGLE_QUOTED = new RegExp(`'([^'\\n]*[${HAN}][^'\\n]*)'`, 'gu');
export function fullWidthPunctuation(sense, tally = noTally) {
  if (!/[;:,!']/.test(sense)) return sense;
  let out = sense.replace(HALF_WIDTH, (c) => {
    tally.add(`half-width ${c} made full-width`);
    return FULL_WIDTH[c];
  });
  out = out.replace(SINGLE_QUOTED, (all, inner) => {
    tally.add("straight ' quotes made ‘’");
    return `‘${inner}’`;
  });
  return out;
}

// Brackets and quotes that do not pair up mark a sentence the conversion damaged ("参看‘就摹。",
// "‘王]草”"): the sentences before it stay, else the sense goes.
const OPENERS = '“‘（(《〈〔［[〖【';
const CLOSING = '”’）)》〉〕］]〗】';
const MARK = /[“”‘’（）()《》〈〉〔〕［］[\]〖〗【】"']/g;
export function unbalancedAt(text) {
  const stack = [];
  // Every mark is one UTF-16 unit, so positions are string indexes.
  for (const m of text.matchAll(MARK)) {
    const c = m[0];
    const open = OPENERS.indexOf(c);
    if (open >= 0) {
      stack.push(m.index);
      continue;
    }
    const close = CLOSING.indexOf(c);
    if (close < 0) return m.index;
    if (!stack.length || OPENERS.indexOf(text[stack[stack.length - 1]]) !== close) return m.index;
    stack.pop();
  }
  return stack.length ? stack[0] : -1;
}

export function dropUnbalanced(sense, tally = noTally) {
  const at = unbalancedAt(sense);
  if (at < 0) return sense;
  const end = Math.max(sense.lastIndexOf('。', at), sense.lastIndexOf('！', at), sense.lastIndexOf('？', at));
  const kept = end >= 0 ? sense.slice(0, end + 1) : '';
  if (kept && unbalancedAt(kept) < 0) {
    tally.add('unbalanced brackets or quotes: sentence dropped');
    return kept;
  }
  tally.add('unbalanced brackets or quotes: sense dropped');
  return '';
}

// A definition that only repeats the headword or one of its characters ("这样。" on 这样,
// "好。" on 美好, "肝。" on 肝脏) explains nothing.
export function isSelfOnly(sense, title) {
  const s = sense.replace(/[。.\s]+$/u, '');
  return s === title || ([...s].length === 1 && title.includes(s));
}

// "见“喜欢”。" on the entry 喜欢: the source's variant merge made the entry point at itself.
const SELF_LEADS = ['参见', '亦作', '也作', '又作', '见', '同', '即', '犹', '通'];
export function isSelfReference(sense, title) {
  let s = sense.trim().replace(/[。.]$/, '');
  const lead = SELF_LEADS.find((l) => s.startsWith(l));
  if (!lead) return false;
  s = s.slice(lead.length);
  if (s.startsWith('“') && s.endsWith('”')) s = s.slice(1, -1);
  return s === title;
}

// The source lost the "：" between a definition and its first example ("令人满意；好手术经过～"
// for "令人满意；好：手术经过～"). Where it went cannot be told from the text in general
// (定睛 "集中视线～细看" is 集中视线：～细看, not 集中：视线～细看), so it is put back only
// where that is certain. In a sense whose examples are marked (～ or ｜), the clause that holds
// the first example, from the sense's start, a ；、 or a leading label ("〈书〉") to the ｜ or
// punctuation after it, is cut into words (`lexicon.cut`). Exactly one cut may leave a
// dictionary word before it and the example, with its ～ (or, in senses without ～, the
// headword) and more, after it, and that word must end a definition, not lead into one
// (指, 使, 不, 他…). The example must then open with its marker (边境：～重镇, 效果：副作用)
// or with a pronoun or time word (宽大：这间屋子很～); or the word is an adjective and the
// example a noun and the marker (浅陋：学识～); or the definition ends with one of the
// headword's own characters alone after a ；, and a noun follows (良好 "令人满意；好：手术经过～").
// A clause after a "，" may lie inside the example and is left alone, as is every sense where
// the cut is in doubt. `lexicon`: { cut(text) -> words, isWord(word), tagOf(word) -> jieba's
// part of speech }.
const CLAUSE_STOP = '；、，。：！？）〉';
const FUNCTION_TAG = /^(d|c|p|u.*|r.*|m.*|q|y|e|o|f|x|zg)$/;
const NOUN_TAG = /^(n|nr|ns|nt|nz|ng|s)$/;
const LEADS = new Set(['指', '形容', '比喻', '使', '像', '有', '旧', '称', '用', '多', '泛指', '特指',
  '借指', '喻', '谓', '即', '是', '为', '让', '叫', '对', '把', '被', '旧指', '多指', '也指', '专指',
  '非', '不', '没', '无', '未', '别', '莫', '很', '最', '太', '更', '合乎', '表示', '比']);
const JOINS = new Set(['或', '和', '及', '与', '、', '或者']);
const TAKES_VERB = new Set(['需要', '可望', '处在', '处于', '充满', '利用', '希望', '开始', '继续', '准备', '打算',
  '应该', '必须', '能够', '可以', '值得', '受到', '得到', '加以', '给予', '进入', '陷入', '觉得', '感到',
  '喜欢', '愿意', '企图', '请求', '要求', '决心', '学会', '懂得']);
const OPENINGS = new Set(['这', '那', '他', '她', '我', '你', '它', '我们', '他们', '你们', '她们', '大家',
  '这些', '那些', '这个', '那个', '这里', '那里', '这儿', '那儿', '这种', '那种', '这样', '咱们', '人家', '谁',
  '这次', '这件', '这位', '这是', '那是', '这事', '这时', '今天', '明天', '昨天', '今年', '明年', '去年']);

export function exampleColonAt(sense, title, lexicon, why = {}) {
  const marks = [sense.indexOf('～'), sense.indexOf('｜')].filter((i) => i > 0);
  if (!marks.length) return -1;
  const marker = Math.min(...marks);
  let start = marker;
  while (start > 0 && !CLAUSE_STOP.includes(sense[start - 1])) start--;
  const before = sense.slice(0, start);
  if (start > 0 && !/；$/.test(before) && !/^(（[^（）]*）|〈[^〈〉]*〉)+$/.test(before)) {
    // After a "、" only where a word ends the item before it ("影响、效果"), not inside an
    // enumeration of the example ("魏、蜀、吴三国～").
    if (!before.endsWith('、')) return -1;
    const item = lexicon.cut(before.slice(0, -1));
    if (!item.length || [...item[item.length - 1]].length < 2) return -1;
  }
  let end = marker;
  if (sense[marker] !== '｜') {
    while (end < sense.length && !CLAUSE_STOP.includes(sense[end]) && sense[end] !== '｜') end++;
  }
  const clause = sense.slice(start, end);
  // Senses with ～ write the headword so in their examples; the others write it out.
  const sign = sense.includes('～') ? '～' : title;
  const holdsExample = (suffix) => {
    const at = suffix.indexOf(sign);
    return at >= 0 && /[\u3400-\u9fff]/u.test(suffix.slice(0, at) + suffix.slice(at + sign.length));
  };
  const words = lexicon.cut(clause);
  const tag = (w) => lexicon.tagOf(w) || '';
  const cut = wordCut();
  if (cut >= 0) return cut;
  return phraseCut();

  // Exactly one dictionary word before the example, as below.
  function wordCut() {
  let found = -1;
  let p = 0;
  for (let i = 0; i < words.length - 1 && p + words[i].length <= marker - start; i++) {
    p += words[i].length;
    const prefix = clause.slice(0, p);
    const suffix = clause.slice(p);
    if (!lexicon.isWord(prefix) || !holdsExample(suffix)) continue;
    if (found >= 0) return -1;
    // A character of the headword before the marker means the definition goes on
    // ("繁荣兴盛这个城市越来越～了").
    const lead = suffix.slice(0, suffix.indexOf(sign));
    if ([...title].some((c) => lead.includes(c))) return -1;
    if (LEADS.has(prefix) || FUNCTION_TAG.test(tag(prefix))) return -1;
    const next = words[i + 1];
    const single = [...prefix].length === 1;
    if (!single && (lead === '' || next.includes(title))) why.kind = 'marker';
    else if (!single && OPENINGS.has(next)) why.kind = 'pronoun or time';
    else if (!single && /^a/.test(tag(prefix)) && NOUN_TAG.test(tag(next)) && lead === next) {
      why.kind = 'adjective, noun and marker';
    } else if (single && title.includes(prefix) && /；$/.test(before) && /^a/.test(tag(prefix)) &&
      NOUN_TAG.test(tag(next)) && [...next].length >= 2) {
      why.kind = 'headword character after ；';
    } else {
      return -1;
    }
    found = start + p;
  }
  return found;
  }

  // A definition of several words, the example opening with its marker ("很清楚地知道～内情",
  // "雄健浑厚雄浑的乐曲"): the definition's last word must be of the headword's own kind (noun,
  // verb or adjective by jieba), no function word, and not lead into the marker ("内地深入～",
  // a verb before a noun headword; "改变神色面不～").
  function phraseCut() {
  const at = clause.indexOf(sign);
  if (at <= 0 || start + at > marker || !holdsExample(clause.slice(at))) return -1;
  const def = lexicon.cut(clause.slice(0, at));
  const last = def[def.length - 1];
  const kind = tag(title)[0];
  if (def.length < 2 || [...last].length < 2 || !kind || !'nva'.includes(kind) || tag(last)[0] !== kind ||
    FUNCTION_TAG.test(tag(last)) || LEADS.has(last) || /^[不未没无非莫勿]/u.test(last) ||
    [...title].some((c) => last.includes(c))) {
    return -1;
  }
  // The example's own subject and verb before the marker ("我部不日可望～", "你这病需要～",
  // "病人仍处在～"): a pronoun, a time word or an adverb in the definition, or a verb that
  // takes another verb or a state after it.
  if (def.some((w) => OPENINGS.has(w) || /^(r.*|t|d|p)$/.test(tag(w)) || w === '地') ||
    TAKES_VERB.has(last)) {
    return -1;
  }
  // A verb before a verb headword may as well govern it in the example ("戏弄有意～"), and a noun
  // before a noun headword be the example's subject ("损坏野猪～", "的东西茶杯～"): a noun
  // definition must end on a word right after "的" or "或" ("开始的阶段：～打得不太顺手",
  // "战火或战争：～连天").
  const joined = (w) => w === '的' || JOINS.has(w);
  if (kind === 'v' || (kind === 'n' && !joined(def[def.length - 2]))) return -1;
  why.kind = 'phrase, marker';
  return start + at;
  }
}

export function restoreExampleColon(sense, title, lexicon, tally = noTally) {
  if (!lexicon) return sense;
  const at = exampleColonAt(sense, title, lexicon);
  if (at < 0) return sense;
  tally.add('lost ： before the first example put back');
  return `${sense.slice(0, at)}：${sense.slice(at)}`;
}

// An idiom's explanation often opens with glosses of its own characters or words, whose "："
// the source lost ("治太平；安安定。形容国家长期安定" for "治：太平；安：安定。"). From the start of
// the sense, each segment (up to a "；" or "。") that begins with a part of the idiom — one of its
// characters or a dictionary word of it — followed by a word of its own gets its "：" back; the
// first segment that does not ends the glosses, and something must follow them. Not a gloss:
// a function word (不挨饿受冻), a number after the part (风一吹草就倒下), a verb character and
// its object (遇水阻拦), a longer run after one character, quotes or brackets, and a part
// glossed twice.
const GLOSS_NOT_AFTER = /^(m|mq|d|c|p|u.*|r.*|q|f|y)$/;
const NO_GLOSS_START = /^(m|mq|c|p|u.*|q|y)$/;
export function idiomGlossColons(sense, title, lexicon, tally = noTally) {
  if (!lexicon) return sense;
  const parts = sense.match(/[^；。]+[；。]?/gu) || [];
  let n = 0;
  const mended = [];
  const seen = new Set();
  for (const seg of parts) {
    const body = seg.replace(/[；。]$/u, '');
    const gloss = glossOf(body, title, lexicon);
    // A part glossed before opens the paraphrase ("鹪鹩做窝，只占用一根树枝").
    if (!gloss || seen.has(gloss.part)) break;
    seen.add(gloss.part);
    mended.push(gloss.text + seg.slice(body.length));
    n++;
  }
  if (!n || n === parts.length || !/[。]$/u.test(mended[n - 1]) && !/；$/u.test(mended[n - 1])) return sense;
  tally.add('idiom character gloss: ： put back', n);
  return mended.join('') + parts.slice(n).join('');
}

function glossOf(seg, title, lexicon) {
  if (/[：:“”‘’《》（）()〔〕]/u.test(seg)) return null;
  const chars = [...seg];
  const tag = (w) => lexicon.tagOf(w) || '';
  const words = lexicon.cut(seg);
  for (let len = Math.min(chars.length - 1, [...title].length - 1); len >= 1; len--) {
    const part = chars.slice(0, len).join('');
    // A longer part is a word, or a character doubled (蔓蔓, 忡忡).
    if (!title.includes(part) || (len > 1 && !lexicon.isWord(part) && !/^(.)\1$/u.test(part))) continue;
    const rest = chars.slice(len).join('');
    if (!/^[\u3400-\u9fff]/u.test(rest)) continue;
    // One character must end a word of the segment: "心里高兴" is not 心：里高兴.
    let p = 0;
    let k = 0;
    while (p < len) p += [...words[k++]].length;
    if (len === 1 && p !== len) continue;
    const next = lexicon.cut(rest)[0];
    if (GLOSS_NOT_AFTER.test(tag(part)) || NO_GLOSS_START.test(tag(next))) return null;
    if (len === 1 && (/^v/.test(tag(part)) && /^n$/.test(tag(next)) || [...rest].length > 10)) return null;
    // One character before more of the idiom is a longer part cut short (蔓蔓, 卓荦, 梧鼠).
    if (len === 1 && title.includes(part + chars[1])) return null;
    // Clauses that each open on a part of the idiom paraphrase it ("舌如剑，唇象枪").
    if ([...rest.matchAll(/，(.)/gu)].some((m) => title.includes(m[1]))) return null;
    return { part, text: `${part}：${rest}` };
  }
  return null;
}

// Entries in the style of 现汉 may hold several homographs in one text, each after the headword
// and its number, the later ones with their reading: "可以1①…。 可以2 [kěyǐ]①…". They are
// split into [{ number, reading (null for the first: the entry's own), text }]; a text without
// them is one part with number 0.
export function splitHomographs(text, title) {
  if (!text.startsWith(`${title}1`) || !text.includes(`${title}2`)) return [{ number: 0, reading: null, text }];
  const esc = title.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  const marks = [...text.matchAll(new RegExp(`(?:^|\\s)${esc}([1-9])\\s*(?:\\[([^\\]]+)\\])?`, 'gu'))];
  const ok = marks.length >= 2 && marks[0].index === 0 && !marks[0][2] &&
    marks.every((m, i) => Number(m[1]) === i + 1 && (i === 0 || m[2]));
  if (!ok) return [{ number: 0, reading: null, text }];
  return marks.map((m, i) => ({
    number: i + 1,
    reading: m[2] ? m[2].trim() : null,
    text: text.slice(m.index + m[0].length, i + 1 < marks.length ? marks[i + 1].index : text.length).trim(),
  }));
}

// The whole pipeline from the raw explanation to the list of senses.
export function repairSenses(text, title,
  { isKnown = () => false, lexicon = null, tally = noTally, idiom = false } = {}) {
  let clean = text.replace(/\r/g, '');
  clean = exampleSeparators(clean);
  clean = smallFormPunctuation(clean, tally);
  clean = curlyQuotes(clean);
  clean = unsqueezePeriods(clean, tally);
  const out = [];
  for (let s of splitSenses(clean, tally)) {
    s = dropPageReferences(s, tally);
    s = restoreUpperLatin(s, tally);
    s = questionMarks(s, tally);
    s = dropLostCharacterClauses(s, title, tally);
    s = dropGarbled(s, tally);
    if (!s) continue;
    s = restoreOpeningQuotes(s, isKnown, tally);
    s = fullWidthPunctuation(s, tally);
    s = dropUnbalanced(s, tally);
    s = trimCutOff(s, tally);
    if (!s) continue;
    if (isSelfReference(s, title)) {
      tally.add('self-reference dropped');
      continue;
    }
    if (isSelfOnly(s, title)) {
      tally.add('sense that only repeats the headword dropped');
      continue;
    }
    if (idiom) s = idiomGlossColons(s, title, lexicon, tally);
    out.push(restoreExampleColon(s, title, lexicon, tally));
  }
  return out;
}
