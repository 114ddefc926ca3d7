// Table tests of the search box's query tables: readings, ranks and crowded prefixes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { encodeIds, rankEntries, readingOf, suggestionRows, titleGramRows, toneOf } from '../lib/search.mjs';

test('readingOf gives toneless keys and tone numbers, punctuation left out', () => {
  const cases = [
    [['yín', 'háng'], 'yin hang', 'yin2 hang2'],
    [['dōng', 'xi'], 'dong xi', 'dong1 xi5'],
    [['lǜ', 'shī'], 'lv shi', 'lv4 shi1'],
    [['yī', 'shì', 'yī', '，', 'èr', 'shì', 'èr'], 'yi shi yi er shi er', 'yi1 shi4 yi1 er4 shi4 er4'],
    [['yī', 'diǎnr'], 'yi dian er', 'yi1 dian3 er5'],
    [[], '', ''],
  ];
  for (const [syllables, toneless, tones] of cases) {
    assert.deepEqual(readingOf(syllables), { toneless, tones }, syllables.join(' '));
  }
  assert.deepEqual(['mā', 'má', 'mǎ', 'mà', 'ma'].map(toneOf), [1, 2, 3, 4, 5]);
});

test('rankEntries orders all kinds by frequency, characters first on a tie', () => {
  const chars = [{ char: '银', weight: 50, readings: ['yín'], keys: ['yin'] },
    { char: '行', weight: 90, readings: ['xíng', 'háng'], keys: ['xing', 'hang'] }];
  const words = [{ id: 1, title: '银行', weight: 70, pinyin: 'yín háng', syllables: ['yín', 'háng'] }];
  const idioms = [{ id: 1, title: '一马当先', weight: 50, pinyin: 'yī mǎ dāng xiān',
    syllables: ['yī', 'mǎ', 'dāng', 'xiān'] }];
  const ranked = rankEntries(chars, words, idioms);
  assert.deepEqual(ranked.map((e) => [e.rank, e.title]), [[1, '行'], [2, '银行'], [3, '银'], [4, '一马当先']]);
  assert.deepEqual(ranked[1].keys, ['yinhang']);
  assert.deepEqual(ranked[0].keys, ['xing', 'hang']);
});

test('suggestionRows keeps the most frequent entries of crowded prefixes only', () => {
  const ranked = [];
  for (let i = 1; i <= 5; i++) ranked.push({ rank: i, title: `银${i}`, keys: [`yin${i}`] });
  ranked.push({ rank: 6, title: '行', keys: ['xing', 'hang'] });
  const { keyRows, topRows } = suggestionRows(ranked, { crowded: 3, top: 2 });
  assert.equal(keyRows.length, 13);
  assert.deepEqual(keyRows.slice(0, 2), [['hang', 6], ['xing', 6]]);
  // 银 and y, yi, yin are each the prefix of five keys; nothing longer is crowded.
  assert.deepEqual(topRows, [['y', 0, 1], ['y', 1, 2], ['银', 0, 1], ['银', 1, 2],
    ['yi', 0, 1], ['yi', 1, 2], ['yin', 0, 1], ['yin', 1, 2]]);
});

test('encodeIds writes ascending ids as differences in 7-bit groups', () => {
  const cases = [
    [[1], '01'],
    [[127], '7f'],
    [[128], '8001'],
    [[1, 2, 130], '010180 01'.replace(' ', '')],
    [[300, 16684], 'ac02 8080 01'.replace(/ /g, '')],
    [[258509], 'cde30f'],
    [[], ''],
  ];
  for (const [ids, hex] of cases) assert.equal(encodeIds(ids).toString('hex'), hex, ids.join(','));
  assert.throws(() => encodeIds([2, 2]));
  assert.throws(() => encodeIds([3, 1]));
});

test('titleGramRows lists each character and pair of a title under its words', () => {
  const rows = titleGramRows([[1, '银行'], [2, '行人'], [5, 'X光'], [3, '人人']]);
  const lists = new Map(rows.map(([g, b]) => [g, [...b]]));
  // The empty gram holds the largest id alone; each list once, ids as differences.
  assert.deepEqual(lists.get(''), [5]);
  assert.deepEqual(lists.get('行'), [1, 1]);
  assert.deepEqual(lists.get('人'), [2, 1]);
  assert.deepEqual(lists.get('银行'), [1]);
  assert.deepEqual(lists.get('人人'), [3]);
  assert.deepEqual(lists.get('x光'), [5]);
  assert.equal(lists.has('X光'), false);
  assert.equal(rows.length, new Set(rows.map(([g]) => g)).size);
  assert.deepEqual([...lists.keys()].sort(), ['', 'x', 'x光', '人', '人人', '光', '行', '行人', '银', '银行'].sort());
});
