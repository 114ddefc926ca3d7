// Table tests of the search box's query tables: readings, ranks and crowded prefixes.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { rankEntries, readingOf, suggestionRows, toneOf } from '../lib/search.mjs';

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
