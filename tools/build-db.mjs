#!/usr/bin/env node
// Builds Mervolite.db: the schema plus the dictionary content made from Unihan (Debian's
// unicode-data) and the pinned npm data packages. The file is written under a temporary
// name and renamed at the end, so a failed build never leaves a half database behind.
//
//   node build-db.mjs --out <file> --explanations <cnchar-data explanation dir>
//                     [--modules <node_modules>] [--schema <schema.sql>] [--unihan <dir>]
//                     [--sqlite3 <program>] [--jieba <dict.txt>]
//                     [--opencc <dir of OpenCC's .ocd2 files>] [--opencc-dict <program>]
import { spawnSync } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { findBadPatterns, findBadSenses } from './lib/check.mjs';
import { loadExplanations } from './lib/cnchardata.mjs';
import {
  addCharacterGlosses, buildCharacters, buildWordsAndIdioms, characterJiben, orderReadings, characterXiangxi, idiomHtml,
  indexByCharacter, wordHtml,
} from './lib/content.mjs';
import { JIEBA_DICT, loadJieba } from './lib/jieba.mjs';
import { loadOpenCC } from './lib/opencc.mjs';
import { Tally } from './lib/repair.mjs';
import { loadPackages } from './lib/sources.mjs';
import { pinyinSearchRows, rankEntries, suggestionRows, titleGramRows } from './lib/search.mjs';
import { SqlWriter, sqlText } from './lib/sqlwriter.mjs';
import { loadUnihan, versionOf } from './lib/unihan.mjs';
import { writeZiStrokes } from './lib/strokes.mjs';
import { writeZiWuxing } from './lib/wuxing.mjs';

const here = path.dirname(fileURLToPath(import.meta.url));

function parseArgs(argv) {
  const args = {
    modules: path.join(here, 'node_modules'),
    schema: path.join(here, '..', 'assets', 'schema.sql'),
    unihan: '/usr/share/unicode',
    jieba: JIEBA_DICT,
    opencc: '/usr/share/opencc',
    'opencc-dict': 'opencc_dict',
    sqlite3: 'sqlite3',
  };
  for (let i = 0; i < argv.length; i += 2) {
    const name = argv[i].replace(/^--/, '');
    if (!(name in args) && !['out', 'explanations'].includes(name)) {
      throw new Error(`unknown option ${argv[i]}`);
    }
    if (i + 1 >= argv.length) throw new Error(`${argv[i]} needs a value`);
    args[name] = argv[i + 1];
  }
  if (!args.out || !args.explanations) {
    throw new Error('usage: build-db.mjs --out <file> --explanations <dir> [--modules <dir>] ' +
      '[--schema <file>] [--unihan <dir>] [--sqlite3 <program>]');
  }
  return args;
}

const started = Date.now();
function step(text) {
  process.stderr.write(`[${((Date.now() - started) / 1000).toFixed(1)}s] ${text}\n`);
}

async function main() {
  const args = parseArgs(process.argv.slice(2));

  step('loading sources');
  const pkg = await loadPackages(path.resolve(args.modules));
  const unihan = loadUnihan(args.unihan);
  const explanations = loadExplanations(args.explanations);
  const schema = fs.readFileSync(args.schema, 'utf8');
  const jieba = loadJieba(args.jieba);
  const opencc = loadOpenCC(args.opencc, args['opencc-dict']);
  const tally = new Tally();

  step(`characters (Unihan ${versionOf(args.unihan)}: ${unihan.size})`);
  const chars = buildCharacters(unihan, pkg, { opencc, tally });

  step(`words and idioms (cnchar-data: ${explanations.size} entries)`);
  const { words, idioms, fromCedict } =
    buildWordsAndIdioms(chars, explanations, pkg, { jiebaWords: jieba.words, jieba, opencc, tally });
  orderReadings(chars, [...words, ...idioms], jieba.counts, tally);
  addCharacterGlosses(chars, pkg.cedict, tally);
  const index = indexByCharacter(words, idioms);
  const refs = {
    words: new Set(words.map((w) => w.title)),
    idioms: new Set(idioms.map((e) => e.title)),
    tally,
  };

  step('writing the database');
  const out = path.resolve(args.out);
  fs.mkdirSync(path.dirname(out), { recursive: true });
  // Leftovers of an interrupted build go first.
  for (const name of fs.readdirSync(path.dirname(out))) {
    if (name.startsWith(`${path.basename(out)}.tmp-`)) fs.rmSync(path.join(path.dirname(out), name));
  }
  const tmp = `${out}.tmp-${process.pid}`;
  const db = new SqlWriter(tmp, args.sqlite3);
  try {
    await writeContent(db, schema, chars, words, idioms, index, refs);
    step(`five elements of ${await writeZiWuxing(db, pkg.cnchar, chars)} characters`);
    step(`stroke order of ${await writeZiStrokes(db, path.resolve(args.modules))} characters`);
    await carryOverUserTables(db, out, args.sqlite3);
    // Indexes filled row by row leave their pages part empty; one rewrite packs them.
    await db.exec('VACUUM;');
    await db.close();
    fs.renameSync(tmp, out);
  } catch (e) {
    fs.rmSync(tmp, { force: true });
    throw e;
  }
  const size = fs.statSync(out).size;
  step(`done: ${chars.length} characters, ${words.length} words ` +
    `(${fromCedict} from CC-CEDICT), ${idioms.length} idioms; ` +
    `${(size / 1048576).toFixed(1)} MiB -> ${out}`);
}

// The view histories and the vocabulary book belong to the user: a rebuild over an existing
// database keeps their rows. Tables the old file lacks (or an unreadable file) are skipped.
const userTables = {
  ZiHistory: ['iid', 'id', 'title', 'Pic_Url', 'unicode'],
  CiHistory: ['iid', 'id', 'title', 'pinyin'],
  ChengyuHistory: ['iid', 'id', 'title', 'pinyin'],
  ShengCiBen: ['ID', 'Title', 'Pinyin', 'Type', 'InsertTime'],
};

async function carryOverUserTables(db, oldPath, sqlite3) {
  if (!fs.existsSync(oldPath)) return;
  const probe = spawnSync(sqlite3, ['-batch', '-readonly', oldPath,
    "SELECT name FROM sqlite_master WHERE type = 'table';"], { encoding: 'utf8' });
  if (probe.status !== 0) {
    step(`previous database unreadable, nothing carried over: ${probe.stderr.trim()}`);
    return;
  }
  const present = new Set(probe.stdout.split('\n').map((l) => l.trim().toLowerCase()));
  await db.exec(`ATTACH DATABASE ${sqlText(oldPath)} AS old;`);
  await db.exec('BEGIN;');
  for (const [table, columns] of Object.entries(userTables)) {
    if (!present.has(table.toLowerCase())) continue;
    const list = columns.join(', ');
    await db.exec(`INSERT INTO main.${table} (${list}) SELECT ${list} FROM old.${table};`);
  }
  await db.exec('COMMIT;');
  await db.exec('DETACH DATABASE old;');
  step('kept the view histories and the vocabulary book of the previous database');
}

async function writeContent(db, schema, chars, words, idioms, index, refs) {
  await db.exec('PRAGMA journal_mode = OFF;');
  await db.exec('PRAGMA synchronous = OFF;');
  await db.exec(schema);
  await db.exec('BEGIN;');

  // Characters: one row per distinct toneless reading, the main reading's row first.
  const ziInfo = [];
  const ziData = [];
  const syllables = new Set();
  let id = 0;
  for (const c of chars) {
    const xiangxi = characterXiangxi(c, index);
    for (const key of c.keys) {
      id++;
      syllables.add(key);
      ziInfo.push([id, c.char, key, String(c.strokes), c.radical]);
      ziData.push([id, characterJiben(c, id, key, xiangxi !== ''), xiangxi]);
    }
  }
  await db.insert('ziInfo', ['id', 'title', 'pinyin', 'bihua', 'bushou'], ziInfo);
  await db.insert('ziInfo_Data', ['id', 'jiben', 'xiangxi'], ziData);

  const wordRows = words.map((w) => {
    if (w.key) syllables.add(w.key);
    const html = wordHtml(w, refs);
    return [w.id, w.title, w.key, html.jiben, html.xiangxi];
  });
  await db.insert('ciInfo', ['id', 'title', 'pinyin'], wordRows.map((r) => r.slice(0, 3)));
  await db.insert('ciInfo_Data', ['id', 'jiben', 'xiangxi'],
    wordRows.map((r) => [r[0], r[3], r[4]]));

  const idiomRows = idioms.map((e) => {
    if (e.key) syllables.add(e.key);
    return [e.id, e.title, e.key, [...e.title][0], idiomHtml(e, refs), [...e.related].join('|')];
  });
  await db.insert('chengyuInfo', ['id', 'title', 'pinyin', 'firstchar'],
    idiomRows.map((r) => r.slice(0, 4)));
  await db.insert('chengyuInfo_Data', ['id', 'jieshi', 'xiangguan'],
    idiomRows.map((r) => [r[0], r[4], r[5]]));

  // Initial letters first (ids 1..n), so that a, e and o find their letter row, then every
  // syllable under its letter.
  const sorted = [...syllables].sort();
  const letters = [...new Set(sorted.map((s) => s[0]))].sort();
  const letterId = new Map(letters.map((l, i) => [l, i + 1]));
  const pinyinRows = letters.map((l, i) => [i + 1, l, 0]);
  sorted.forEach((s, i) => pinyinRows.push([letters.length + i + 1, s, letterId.get(s[0])]));
  await db.insert('ol_pinyins', ['id', 'pinyin', 'parentid'], pinyinRows);
  await writeTitleGrams(db, wordRows);

  // What the search box asks: whole readings, suggestion keys and crowded prefixes.
  const searchRows = pinyinSearchRows(chars, words, idioms);
  await db.insert('pinyinSearch', ['kind', 'title', 'toneless', 'tones', 'rank'], searchRows);
  const ranked = rankEntries(chars, words, idioms);
  await db.insert('suggestEntry', ['rank', 'kind', 'title', 'pinyin'],
    ranked.map((e) => [e.rank, e.kind, e.title, e.pinyin]));
  const { keyRows, topRows } = suggestionRows(ranked);
  await db.insert('suggestKey', ['key', 'rank'], keyRows);
  await db.insert('suggestTop', ['prefix', 'ord', 'rank'], topRows);
  step(`search tables: ${searchRows.length} readings, ${keyRows.length} suggestion keys, ` +
    `${topRows.length} rows of crowded prefixes`);

  await db.exec('COMMIT;');
  reportContent(refs.tally);
  checkContent([ziData, wordRows.map((r) => r.slice(3)), idiomRows.map((r) => [r[4]])],
    [...wordRows.map((r) => [r[1], r[4]]), ...idiomRows.map((r) => [r[1], r[4]])]);
  step(`${ziInfo.length} character rows, ${letters.length} letters, ${sorted.length} syllables`);
}

// The contains-search index of the word titles: one posting list per gram of a title. A
// search reads the lists of its grams and lets LIKE check the few rows they name instead of
// scanning every title.
async function writeTitleGrams(db, wordRows) {
  await db.exec(`CREATE TABLE ciTitleGram (
  gram TEXT PRIMARY KEY,
  ids  BLOB NOT NULL
) WITHOUT ROWID;`);
  const rows = titleGramRows(wordRows);
  await db.insert('ciTitleGram', ['gram', 'ids'], rows);
  step(`contains-search index: ${rows.length - 1} title grams`);
}

// The repairs and drops of the explanation texts, one line each (the README's content report).
function reportContent(tally) {
  step('content report:');
  for (const [name, count] of tally.entries()) process.stderr.write(`  ${String(count).padStart(7)}  ${name}\n`);
}

// A known-bad pattern in the stored HTML, or a sense of a word or idiom that fails a sense
// check (`entries`: [title, html]), fails the build.
function checkContent(tables, entries) {
  const fragments = [];
  for (const rows of tables) for (const r of rows) for (const v of r) if (typeof v === 'string') fragments.push(v);
  const found = findBadPatterns(fragments);
  for (const [name, f] of findBadSenses(entries)) found.set(name, f);
  if (!found.size) {
    step(`content check: none of the known-bad patterns in ${fragments.length} fragments ` +
      `and ${entries.length} word and idiom explanations`);
    return;
  }
  const lines = [...found].map(([name, f]) => `  ${name}: ${f.count} (first: …${f.sample}…)`);
  throw new Error(`content check failed, known-bad patterns in the stored HTML:\n${lines.join('\n')}`);
}

main().catch((e) => {
  process.stderr.write(`build-db: ${e.stack || e}\n`);
  process.exit(1);
});
