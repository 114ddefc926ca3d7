#!/usr/bin/env node
// Exports the entries of Mervolite.db as a StarDict dictionary (HTML articles), for
// dictionary programs that read that format (GoldenDict, for example):
//
//   node export-stardict.mjs --db build/bin/Mervolite.db --out /tmp/mervolite-stardict
//                            [--name Mervolite] [--sqlite3 sqlite3]
//
// writes <out>/<name>.ifo, .idx and .dict. One article per character reading, word and idiom;
// a headword with several articles (a character with several readings) is listed once per
// article, as the format allows.
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

const FIELD = '\x1f';
const ROW = '\x1e';

function parseArgs(argv) {
  const args = { name: 'Mervolite', sqlite3: 'sqlite3' };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    if (!['db', 'out', 'name', 'sqlite3'].includes(name) || i + 1 >= argv.length) {
      throw new Error('usage: export-stardict.mjs --db <Mervolite.db> --out <dir> [--name <name>] [--sqlite3 <program>]');
    }
    args[name] = argv[i + 1];
  }
  if (!args.db || !args.out) throw new Error('--db and --out are required');
  return args;
}

// Rows of a query as arrays of texts; the separators are control characters that the
// stored HTML never holds.
function rows(args, sql) {
  const r = spawnSync(args.sqlite3, ['-batch', '-readonly', '-separator', FIELD, '-newline', ROW, args.db, sql],
    { encoding: 'utf8', maxBuffer: 1 << 30 });
  if (r.status !== 0) throw new Error(`sqlite3 failed: ${r.stderr.trim()}`);
  return r.stdout.split(ROW).filter((line) => line !== '').map((line) => line.split(FIELD));
}

// StarDict's index order: ASCII case-insensitive byte order, then plain byte order.
function compareWords(a, b) {
  const la = Buffer.from(a.word.toString('latin1').replace(/[A-Z]/g, (c) => c.toLowerCase()), 'latin1');
  const lb = Buffer.from(b.word.toString('latin1').replace(/[A-Z]/g, (c) => c.toLowerCase()), 'latin1');
  return Buffer.compare(la, lb) || Buffer.compare(a.word, b.word);
}

function main() {
  const args = parseArgs(process.argv.slice(2));
  const articles = [];
  const add = (word, html) => {
    if (word && html) articles.push({ word: Buffer.from(word, 'utf8'), html: Buffer.from(html, 'utf8') });
  };
  for (const [title, pinyin, jiben, xiangxi] of rows(args,
    'SELECT a.title, a.pinyin, b.jiben, b.xiangxi FROM ziInfo a JOIN ziInfo_Data b ON a.id = b.id ORDER BY a.id')) {
    add(title, `<h3>${title} ${pinyin}</h3>${jiben}${xiangxi}`);
  }
  for (const [title, jiben, xiangxi] of rows(args,
    'SELECT a.title, b.jiben, b.xiangxi FROM ciInfo a JOIN ciInfo_Data b ON a.id = b.id ORDER BY a.id')) {
    add(title, `<h3>${title}</h3>${jiben}${xiangxi}`);
  }
  for (const [title, jieshi] of rows(args,
    'SELECT a.title, b.jieshi FROM chengyuInfo a JOIN chengyuInfo_Data b ON a.id = b.id ORDER BY a.id')) {
    add(title, `<h3>${title}</h3>${jieshi}`);
  }
  articles.sort(compareWords);

  fs.mkdirSync(args.out, { recursive: true });
  const base = path.join(args.out, args.name);
  const dict = fs.openSync(`${base}.dict`, 'w');
  const idx = [];
  let offset = 0;
  for (const a of articles) {
    fs.writeSync(dict, a.html);
    const entry = Buffer.alloc(a.word.length + 9);
    a.word.copy(entry);
    entry.writeUInt32BE(offset, a.word.length + 1);
    entry.writeUInt32BE(a.html.length, a.word.length + 5);
    idx.push(entry);
    offset += a.html.length;
    if (offset > 0xffffffff) throw new Error('dictionary larger than 4 GiB');
  }
  fs.closeSync(dict);
  const idxData = Buffer.concat(idx);
  fs.writeFileSync(`${base}.idx`, idxData);
  fs.writeFileSync(`${base}.ifo`, [
    "StarDict's dict ifo file",
    'version=2.4.2',
    `bookname=${args.name}`,
    `wordcount=${articles.length}`,
    `idxfilesize=${idxData.length}`,
    'sametypesequence=h',
    'description=Exported from Mervolite.db',
    '',
  ].join('\n'));
  process.stderr.write(`${articles.length} articles, ${offset} bytes of HTML → ${base}.{ifo,idx,dict}\n`);
}

try {
  main();
} catch (e) {
  process.stderr.write(`export-stardict: ${e.message}\n`);
  process.exit(1);
}
