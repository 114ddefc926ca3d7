// The five-element class (五行) of characters from cnchar-info, for the names page: its own
// table ziWuxing(zi, wuxing), one row per character that has a class.
const ELEMENTS = new Set(['金', '木', '水', '火', '土']);

// [character, element] for each character of `chars` (objects with .char) that cnchar-info
// classes; '-' and empty (no class) are left out.
export function wuxingRows(cnchar, chars) {
  const rows = [];
  const seen = new Set();
  for (const c of chars) {
    if (seen.has(c.char)) continue;
    seen.add(c.char);
    const info = cnchar.info(c.char)[0];
    if (info && ELEMENTS.has(info.fiveElement)) rows.push([c.char, info.fiveElement]);
  }
  return rows;
}

// Writes the rows through the build's SqlWriter; returns how many there are.
export async function writeZiWuxing(db, cnchar, chars) {
  const rows = wuxingRows(cnchar, chars);
  await db.exec('BEGIN;');
  await db.insert('ziWuxing', ['zi', 'wuxing'], rows);
  await db.exec('COMMIT;');
  return rows.length;
}
