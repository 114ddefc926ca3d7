// Word segmentation over jieba's dictionary, the way jieba itself does it: every dictionary
// word that starts at each position, then the route through them whose summed log frequency
// is highest. Characters the dictionary lacks stand alone.
export class Segmenter {
  // counts: word -> frequency count (single characters included).
  constructor(counts) {
    this.counts = counts;
    let total = 0;
    let longest = 1;
    for (const [w, n] of counts) {
      total += n;
      longest = Math.max(longest, w.length);
    }
    this.logTotal = Math.log(total || 1);
    this.longest = longest;
  }

  // The words of `text`, in order; joined they give `text` again.
  cut(text) {
    const chars = [...text];
    const n = chars.length;
    const best = new Float64Array(n + 1);
    const next = new Int32Array(n + 1);
    for (let i = n - 1; i >= 0; i--) {
      best[i] = -Infinity;
      let word = '';
      for (let j = i; j < n && j - i < this.longest; j++) {
        word += chars[j];
        const count = this.counts.get(word);
        if (j > i && count === undefined) continue;
        const score = Math.log(count || 1) - this.logTotal + best[j + 1];
        if (score > best[i]) {
          best[i] = score;
          next[i] = j + 1;
        }
      }
    }
    const words = [];
    for (let i = 0; i < n; i = next[i]) words.push(chars.slice(i, next[i]).join(''));
    return words;
  }
}
