// Stroke-order data of hanzi-writer-data (derived from Make Me a Hanzi, Arphic Public License):
// one JSON file per character, stored as it stands (re-serialised without blanks) so that the
// character pages can hand it to hanzi-writer without any request of their own. The JSON is
// stored deflated, in the form Qt's qUncompress reads: its length as 4 bytes big-endian, then
// the zlib stream (less than half the size; the SVG paths are most of it).
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';

// The stored form of a JSON text: qCompress's layout.
export function packStrokes(json) {
  const raw = Buffer.from(json, 'utf8');
  const head = Buffer.alloc(4);
  head.writeUInt32BE(raw.length);
  return Buffer.concat([head, zlib.deflateSync(raw, { level: 9 })]);
}

// [character, JSON text] for every file named after a single character, in code point order.
export function loadStrokes(modulesDir) {
  const dir = path.join(modulesDir, 'hanzi-writer-data');
  const rows = [];
  for (const name of fs.readdirSync(dir)) {
    if (!name.endsWith('.json')) continue;
    const char = name.slice(0, -'.json'.length);
    if ([...char].length !== 1) continue;  // package.json and the like
    const data = JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8'));
    if (!Array.isArray(data.strokes) || !Array.isArray(data.medians) ||
        data.strokes.length === 0 || data.strokes.length !== data.medians.length) {
      throw new Error(`hanzi-writer-data: ${name} has no usable strokes`);
    }
    rows.push([char, JSON.stringify(data)]);
  }
  rows.sort((a, b) => a[0].codePointAt(0) - b[0].codePointAt(0));
  return rows;
}

export async function writeZiStrokes(db, modulesDir) {
  const rows = loadStrokes(modulesDir);
  await db.exec('BEGIN;');
  await db.insert('ziStrokes', ['title', 'data'], rows.map(([c, json]) => [c, packStrokes(json)]));
  await db.exec('COMMIT;');
  return rows.length;
}
