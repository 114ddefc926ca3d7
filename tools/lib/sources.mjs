// Loads the npm data packages from an installed node_modules folder.
import fs from 'node:fs';
import { createRequire } from 'node:module';
import path from 'node:path';
import { pathToFileURL } from 'node:url';

export async function loadPackages(modulesDir) {
  const require = createRequire(path.join(modulesDir, 'noop.js'));
  const cnchar = require('cnchar');
  cnchar.use(require('cnchar-poly'), require('cnchar-radical'), require('cnchar-info'),
    require('cnchar-idiom'));
  const pinyinPro = require('pinyin-pro');
  const complete = require('@pinyin-pro/data/complete.json');
  pinyinPro.addDict(complete);
  const cedict = (await import(pathToFileURL(path.join(modulesDir, 'cc-cedict/data/all.js')).href))
    .default;
  const version = (name) =>
    JSON.parse(fs.readFileSync(path.join(modulesDir, name, 'package.json'), 'utf8')).version;
  const versions = {};
  for (const name of ['cnchar', 'cnchar-poly', 'cnchar-radical', 'cnchar-info', 'cnchar-idiom',
    'pinyin-pro', '@pinyin-pro/data', 'cc-cedict']) {
    versions[name] = version(name);
  }
  return {
    cnchar,
    pinyin: pinyinPro.pinyin,
    complete,
    cedict,
    versions,
  };
}

// Word frequency weight from pinyin-pro's complete dictionary (0 when unknown).
export function weightOf(complete, title) {
  const e = complete[title];
  return Array.isArray(e) && typeof e[1] === 'number' ? e[1] : 0;
}
