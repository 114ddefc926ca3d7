// The modern radical (部首) of a character, checked against its Kangxi radical. cnchar-radical
// is right for most characters but puts some under a wrong part: 忄 for 禹 禺 离 禽, which
// have no 心; 厄, which is no radical, for 危 卷; the other part of characters whose radical
// is 玉 or 竹 (现 → 见, 琵 → 比, 簪 → 日).

// Kangxi radicals and the forms they take as modern radicals.
const FORMS = {
  人: '亻', 刀: '刂⺈', 心: '忄⺗', 手: '扌', 水: '氵氺', 火: '灬', 爪: '爫', 犬: '犭', 玉: '王',
  示: '礻', 网: '罒⺲', 肉: '月', 艸: '艹', 衣: '衤', 言: '讠', 辵: '辶', 邑: '阝', 阜: '阝',
  金: '钅', 食: '饣', 糸: '纟', 足: '⻊', 竹: '⺮', 老: '耂', 羊: '⺶', 牛: '牜', 攴: '攵',
  彐: '⺕', 卩: '⺋', 尢: '⺐', 月: '⺼', 小: '⺌', 日: '曰',
};
// Radicals whose characters keep them in the modern system, in the form cnchar writes.
const KEPT = { 玉: '王', 竹: '竹' };
// Where the modern standard puts a character under neither source's radical.
const STANDARD = { 禽: '人' };
// Stroke counts of the radicals used above, for the strokes outside the radical.
const STROKES = { 人: 2, 王: 4, 竹: 6 };

export function isFormOf(modern, kangxi) {
  return modern === kangxi || (FORMS[kangxi] || '').includes(modern);
}

// { radical, residual, fixed } for a character with cnchar's radical `modern` (may be empty)
// and Unihan's Kangxi radical and residual strokes.
export function checkedRadical(char, modern, modernResidual, kangxi, kangxiResidual, strokes) {
  const kangxiResult = { radical: kangxi, residual: kangxiResidual, fixed: Boolean(modern) };
  if (STANDARD[char]) {
    const r = STANDARD[char];
    return { radical: r, residual: strokes - STROKES[r], fixed: r !== modern };
  }
  if (!modern) return { ...kangxiResult, fixed: false };
  if (!kangxi || isFormOf(modern, kangxi)) return { radical: modern, residual: modernResidual, fixed: false };
  if (modern === '厄' || (modern === '忄' && kangxi !== '心')) return kangxiResult;
  if (KEPT[kangxi]) {
    const r = KEPT[kangxi];
    return { radical: r, residual: strokes - STROKES[r], fixed: true };
  }
  return { radical: modern, residual: modernResidual, fixed: false };
}
