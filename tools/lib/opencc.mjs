// OpenCC's character tables (Debian's libopencc-data), read with its own opencc_dict tool:
// STCharacters gives a simplified character's traditional forms in order of use (了 -> 了 瞭),
// TSCharacters a traditional character's simplified forms.
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

function readTable(file, tool) {
  const tmp = fs.mkdtempSync(path.join(os.tmpdir(), 'mervolite-opencc-'));
  try {
    const out = path.join(tmp, 'table.txt');
    execFileSync(tool, ['-i', file, '-o', out, '-f', 'ocd2', '-t', 'text'], { stdio: ['ignore', 'ignore', 'inherit'] });
    const map = new Map();
    for (const line of fs.readFileSync(out, 'utf8').split('\n')) {
      const [from, to] = line.split('\t');
      if (from && to) map.set(from, to.split(' ').filter(Boolean));
    }
    return map;
  } finally {
    fs.rmSync(tmp, { recursive: true, force: true });
  }
}

export function loadOpenCC(dir, tool = 'opencc_dict') {
  return {
    toTraditional: readTable(path.join(dir, 'STCharacters.ocd2'), tool),
    toSimplified: readTable(path.join(dir, 'TSCharacters.ocd2'), tool),
  };
}
