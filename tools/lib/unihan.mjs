// Reads the parts of Unihan (Debian's unicode-data) that the dictionary needs.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const FIELDS = new Set([
  'kTGHZ2013', 'kMandarin', 'kXHC1983', 'kHanyuPinyin', 'kHanyuPinlu', 'kDefinition',
  'kRSUnicode', 'kTotalStrokes', 'kTraditionalVariant', 'kSimplifiedVariant',
]);

function readBz2(file) {
  return execFileSync('bzip2', ['-dc', file], { maxBuffer: 1 << 30, encoding: 'utf8' });
}

function cp(u) {
  return String.fromCodePoint(parseInt(u.slice(2), 16));
}

// Map char -> { field: value } for the fields above.
function readFields(dir) {
  const chars = new Map();
  for (const name of ['Readings', 'IRGSources', 'Variants']) {
    const text = readBz2(path.join(dir, `Unihan_${name}.txt.bz2`));
    for (const line of text.split('\n')) {
      if (!line || line[0] === '#') continue;
      const [code, field, value] = line.split('\t');
      if (!FIELDS.has(field)) continue;
      const ch = cp(code);
      let rec = chars.get(ch);
      if (!rec) chars.set(ch, (rec = {}));
      rec[field] = value;
    }
  }
  return chars;
}

// "132.140:hǎo 133.010:hào" (kTGHZ2013, kXHC1983) and "21028.010:hǎo,hào" (kHanyuPinyin).
function locatedReadings(value) {
  const out = [];
  for (const item of value.split(' ')) {
    const at = item.indexOf(':');
    if (at < 0) continue;
    for (const r of item.slice(at + 1).split(',')) out.push(r.normalize('NFC'));
  }
  return out;
}

// "hǎo(6060) hāo(142)" -> [['hǎo', 6060], ...]
function pinlu(value) {
  return value.split(' ').map((s) => {
    const m = /^(.+)\((\d+)\)$/.exec(s);
    return m ? [m[1].normalize('NFC'), Number(m[2])] : [s, 0];
  });
}

function radicalTable(dir) {
  const table = new Map();
  const text = fs.readFileSync(path.join(dir, 'CJKRadicals.txt'), 'utf8');
  for (const line of text.split('\n')) {
    if (!line || line[0] === '#') continue;
    const [num, , ideograph] = line.split(';').map((s) => s.trim());
    if (num && ideograph) table.set(num, cp('U+' + ideograph));
  }
  return table;
}

export function versionOf(dir) {
  const head = readBz2(path.join(dir, 'Unihan_Readings.txt.bz2')).slice(0, 400);
  const m = /Unicode version: ([\d.]+)/.exec(head);
  return m ? m[1] : 'unknown';
}

// Characters of the Basic Multilingual Plane with at least one Mandarin reading, plus the
// standard list's characters outside it.
// Each entry: { char, code, standard, readings (NFC, source order), mandarin, pinlu,
// strokes, radical, residual, definition, traditional[], simplified[] (the forms may include
// the character itself) }.
export function loadUnihan(dir) {
  const fields = readFields(dir);
  const radicals = radicalTable(dir);
  const out = new Map();
  for (const [ch, f] of fields) {
    const code = ch.codePointAt(0);
    const tghz = f.kTGHZ2013 ? locatedReadings(f.kTGHZ2013) : [];
    // Outside the BMP only the standard list's own characters are taken.
    if (code > 0xffff && !tghz.length) continue;
    const mandarin = f.kMandarin ? f.kMandarin.split(' ').map((s) => s.normalize('NFC')) : [];
    const xhc = f.kXHC1983 ? locatedReadings(f.kXHC1983) : [];
    const hanyu = f.kHanyuPinyin ? locatedReadings(f.kHanyuPinyin) : [];
    // The standard list decides for its own characters; elsewhere the sources are merged.
    const readings = [...new Set(tghz.length ? tghz : [...mandarin, ...xhc, ...hanyu])];
    if (!readings.length) continue;
    let radical = '', residual = 0;
    if (f.kRSUnicode) {
      const m = /^(\d+'?)\.(-?\d+)/.exec(f.kRSUnicode.split(' ')[0]);
      if (m) {
        radical = radicals.get(m[1]) || radicals.get(m[1].replace("'", '')) || '';
        residual = Number(m[2]);
      }
    }
    // The character itself stays where it is one of its own forms (了 -> 了 瞭).
    const variants = (v) => (v ? v.split(' ').map((x) => cp(x.split('<')[0])) : []);
    out.set(ch, {
      char: ch,
      code,
      standard: tghz.length > 0,
      readings,
      mandarin,
      pinlu: f.kHanyuPinlu ? pinlu(f.kHanyuPinlu) : [],
      strokes: f.kTotalStrokes ? Number(f.kTotalStrokes.split(' ')[0]) : 0,
      radical,
      residual,
      definition: f.kDefinition || '',
      traditional: variants(f.kTraditionalVariant),
      simplified: variants(f.kSimplifiedVariant),
    });
  }
  return out;
}
