#!/usr/bin/env node
// Fetches the cnchar-data tarball with `npm pack` (a normal install would pull in hundreds
// of unrelated packages), checks it against the integrity pinned in sources.json and
// extracts only its explanation/ folder and licence into <cache>/cnchar-data-<version>/.
// A cache that already matches the pinned integrity is kept.
//
//   node fetch-cnchar-data.mjs --cache <dir>
import { execFileSync } from 'node:child_process';
import crypto from 'node:crypto';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

function integrityOf(file) {
  return `sha512-${crypto.createHash('sha512').update(fs.readFileSync(file)).digest('base64')}`;
}

function main() {
  const at = process.argv.indexOf('--cache');
  if (at < 0 || !process.argv[at + 1]) throw new Error('usage: fetch-cnchar-data.mjs --cache <dir>');
  const cache = path.resolve(process.argv[at + 1]);
  const { version, integrity } =
    JSON.parse(fs.readFileSync(path.join(here, 'sources.json'), 'utf8'))['cnchar-data'];
  if (!integrity.startsWith('sha512-')) throw new Error('cnchar-data: only sha512 is accepted');

  const target = path.join(cache, `cnchar-data-${version}`);
  const stamp = path.join(target, 'integrity');
  if (fs.existsSync(stamp) && fs.readFileSync(stamp, 'utf8').trim() === integrity) {
    process.stderr.write(`cnchar-data ${version}: cached\n`);
    return;
  }

  fs.mkdirSync(cache, { recursive: true });
  const tarball = path.join(cache, `cnchar-data-${version}.tgz`);
  if (!fs.existsSync(tarball) || integrityOf(tarball) !== integrity) {
    fs.rmSync(tarball, { force: true });
    process.stderr.write(`cnchar-data ${version}: npm pack\n`);
    execFileSync('npm', ['pack', `cnchar-data@${version}`, '--pack-destination', cache,
      '--silent', '--ignore-scripts'], { cwd: cache, stdio: ['ignore', 'ignore', 'inherit'] });
  }
  const actual = integrityOf(tarball);
  if (actual !== integrity) {
    fs.rmSync(tarball, { force: true });
    throw new Error(`cnchar-data ${version}: integrity mismatch\n  expected ${integrity}\n` +
      `  got      ${actual}`);
  }

  const work = `${target}.tmp-${process.pid}`;
  fs.rmSync(work, { recursive: true, force: true });
  fs.mkdirSync(work, { recursive: true });
  try {
    execFileSync('tar', ['-xzf', tarball, '-C', work, '--no-same-owner',
      'package/explanation', 'package/LICENSE', 'package/package.json'], { stdio: 'inherit' });
    fs.writeFileSync(path.join(work, 'package', 'integrity'), `${integrity}\n`);
    fs.rmSync(target, { recursive: true, force: true });
    fs.renameSync(path.join(work, 'package'), target);
  } finally {
    fs.rmSync(work, { recursive: true, force: true });
  }
  process.stderr.write(`cnchar-data ${version}: verified and extracted to ${target}\n`);
}

try {
  main();
} catch (e) {
  process.stderr.write(`fetch-cnchar-data: ${e.message}\n`);
  process.exit(1);
}
