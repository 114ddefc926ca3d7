// Word frequencies of jieba's dictionary (Debian's python3-jieba, dict.txt: "word count tag"
// per line).
import fs from 'node:fs';

export const JIEBA_DICT = '/usr/lib/python3/dist-packages/jieba/dict.txt';

// { words: Chinese words of two or more characters, most frequent first; counts: word -> count
// (single characters too); tags: word -> part of speech (n, v, a, r, d…) }.
export function loadJieba(file = JIEBA_DICT) {
  const rows = [];
  const counts = new Map();
  const tags = new Map();
  for (const line of fs.readFileSync(file, 'utf8').split('\n')) {
    const [word, count, tag] = line.split(' ');
    if (!word || !/^[\u3400-\u9fff]+$/u.test(word)) continue;
    const n = Number(count) || 0;
    counts.set(word, n);
    if (tag) tags.set(word, tag);
    if (word.length >= 2) rows.push([word, n, rows.length]);
  }
  // Equal counts keep the file's order.
  rows.sort((a, b) => b[1] - a[1] || a[2] - b[2]);
  return { words: rows.map((r) => r[0]), counts, tags };
}
