// The table of bench/side_by_side.sh from its raw figures (one JSON object a line).
import fs from 'node:fs';

const rows = fs.readFileSync(process.argv[2], 'utf8').split('\n').filter(Boolean).map((l) => JSON.parse(l));
const median = (a) => {
  if (!a.length) return NaN;
  const s = [...a].sort((x, y) => x - y);
  const m = s.length >> 1;
  return s.length % 2 ? s[m] : (s[m - 1] + s[m]) / 2;
};
const values = (prog, what) => rows.filter((r) => r.prog === prog && r.what === what).map((r) => r.value);
const lookups = (prog, what = 'lookups') => values(prog, what).flatMap((v) => v.ms);
const firsts = (prog, what = 'lookups') => values(prog, what).filter((v) => v.ms.length).map((v) => v.ms[0]);
const laters = (prog, what = 'lookups') => values(prog, what).flatMap((v) => v.ms.slice(1));
const missed = (prog) =>
  ['lookups', 'word_lookups', 'idiom_lookups'].reduce(
    (n, what) => n + values(prog, what).reduce((m, v) => m + Math.max(0, v.missed), 0), 0);

const fmt = (a, unit, scale = 1) => {
  if (!a.length) return '–';
  const m = median(a) / scale;
  return `${m.toFixed(m < 10 ? 1 : 0)} ${unit} (${(Math.min(...a) / scale).toFixed(0)}–${(Math.max(...a) / scale).toFixed(0)})`;
};
const ratio = (a, b) => (a.length && b.length ? `${(median(a) / median(b)).toFixed(2)}×` : '–');

const progs = ['mervolite_embedded', 'mervolite_local', 'goldendict'];
const figures = [
  ['Start → main window shown', (p) => values(p, 'start_ms'), 'ms', 1],
  ['Lookup, Enter → page loaded', (p) => lookups(p), 'ms', 1],
  ['First word lookup of a start', (p) => firsts(p, 'word_lookups'), 'ms', 1],
  ['Later word lookups', (p) => laters(p, 'word_lookups'), 'ms', 1],
  ['First idiom lookup of a start', (p) => firsts(p, 'idiom_lookups'), 'ms', 1],
  ['Later idiom lookups', (p) => laters(p, 'idiom_lookups'), 'ms', 1],
  ['PSS after start', (p) => values(p, 'pss_start_kib'), 'MB', 1024],
  ['PSS after the first lookups', (p) => values(p, 'pss_after_lookups_kib'), 'MB', 1024],
  ['PSS after the long run', (p) => values(p, 'pss_after_long_kib'), 'MB', 1024],
];
const floor = lookups('floor');  // drawn in software, as Mervolite draws
const floorGl = lookups('floor_gl');
const out = [];
out.push('| Figure (median, range) | Mervolite embedded | Mervolite local | GoldenDict-ng | Engine floor | embedded / peer | local / peer | embedded / floor | local / floor |');
out.push('|---|---|---|---|---|---|---|---|---|');
for (const [name, get, unit, scale] of figures) {
  const [e, l, g] = progs.map(get);
  const isLookup = name.startsWith('Lookup');
  out.push(`| ${name} | ${fmt(e, unit, scale)} | ${fmt(l, unit, scale)} | ${fmt(g, unit, scale)} | ${isLookup ? fmt(floor, unit) : '–'} | ` +
    `${ratio(e, g)} | ${ratio(l, g)} | ${isLookup ? ratio(e, floor) : '–'} | ${isLookup ? ratio(l, floor) : '–'} |`);
}
out.push('');
out.push(`Engine floor drawn with OpenGL (the engine's default): ${fmt(floorGl, 'ms')}; ` +
  `embedded / that floor ${ratio(lookups(progs[0]), floorGl)}, local / that floor ${ratio(lookups(progs[1]), floorGl)}`);
for (const p of progs) {
  out.push(`${p}: first word / later words ${ratio(firsts(p, 'word_lookups'), laters(p, 'word_lookups'))}, ` +
    `first idiom / later idioms ${ratio(firsts(p, 'idiom_lookups'), laters(p, 'idiom_lookups'))}; ` +
    `lookups without a load event: ${missed(p)}`);
}
process.stdout.write(`${out.join('\n')}\n`);
