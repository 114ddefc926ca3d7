// Reads the word and idiom explanations of cnchar-data (explanation/*.json, one file per
// first character, each an object word -> text). Their repairs are in repair.mjs.
import fs from 'node:fs';
import path from 'node:path';

// Map title -> raw explanation text, for titles of two or more characters. The one-character
// keys are truncated headwords, not explanations, and are left out.
export function loadExplanations(dir) {
  const out = new Map();
  for (const name of fs.readdirSync(dir).sort()) {
    if (!name.endsWith('.json')) continue;
    const obj = JSON.parse(fs.readFileSync(path.join(dir, name), 'utf8'));
    for (const [title, text] of Object.entries(obj)) {
      if ([...title].length < 2 || typeof text !== 'string') continue;
      if (!out.has(title)) out.set(title, text);
    }
  }
  return out;
}
