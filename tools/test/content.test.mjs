// Table tests of the reading, form, radical and reference rules of the data build.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { findBadPatterns, findBadSenses } from '../lib/check.mjs';
import {
  cedictIndex, correctReading, homographReading, linkReferences, orderReadings, resolvePointers, variantForms, variantTable,
  wordHtml,
} from '../lib/content.mjs';
import { checkedRadical } from '../lib/radicals.mjs';
import { Tally } from '../lib/repair.mjs';
import { cedictEntry } from '../lib/sources.mjs';

const cedict = (numbered) => ({ numbered });

test('correctReading takes CC-CEDICT where letters or full tones differ', () => {
  const cases = [
    // title, pinyin-pro's syllables, CC-CEDICT entries, corrected syllables, display
    ['曾纪泽', ['céng', 'jì', 'zé'], [cedict('Zeng1 Ji4 ze2')], ['zēng', 'jì', 'zé'], 'zēng jì zé'],
    ['种姓', ['chóng', 'xìng'], [cedict('zhong3 xing4')], ['zhǒng', 'xìng'], 'zhǒng xìng'],
    // Neutral tone on either side is a convention, not an error.
    ['东西', ['dōng', 'xi'], [cedict('dong1 xi1')], ['dōng', 'xi'], 'dōng xi'],
    ['喜欢', ['xǐ', 'huān'], [cedict('xi3 huan5')], ['xǐ', 'huān'], 'xǐ huān'],
    ['大乘', ['dà', 'chéng'], [cedict('Da4 sheng4')], ['dà', 'shèng'], 'dà shèng'],
    // Of several CC-CEDICT readings the closest one counts.
    ['只有', ['zhǐ', 'yǒu'], [cedict('zhi1 you3'), cedict('zhi3 you3')], ['zhǐ', 'yǒu'], 'zhǐ yǒu'],
    // 儿化 is written as CC-CEDICT writes it.
    ['一点儿', ['yī', 'diǎn', 'ér'], [cedict('yi1 dian3 r5')], ['yī', 'diǎn', 'ér'], 'yī diǎnr'],
    ['银行', ['yín', 'háng'], undefined, ['yín', 'háng'], 'yín háng'],
  ];
  for (const [title, ours, entries, want, display] of cases) {
    const r = correctReading(title, ours, entries);
    assert.deepEqual(r.syllables, want, title);
    assert.equal(r.display.join(' '), display, title);
  }
});

test('variantForms keeps the character itself and prefers OpenCC over semantic variants', () => {
  const opencc = new Map([['只', ['只', '隻', '祇']], ['了', ['了', '瞭']], ['台', ['臺', '檯', '颱', '台']]]);
  const cases = [
    ['只', ['只', '戠', '隻'], ['只', '隻', '祇']],
    ['了', ['了', '瞭'], ['了', '瞭']],
    ['出', ['出', '齣'], ['出', '齣']],
    ['发', ['發', '髮'], ['發', '髮']],
    ['好', [], []],
    ['了', ['了'], []],
  ];
  for (const [ch, unihan, want] of cases) assert.deepEqual(variantForms(ch, unihan, opencc), want, ch);
});

test('checkedRadical corrects the modern radical where the Kangxi radical disagrees', () => {
  const cases = [
    // char, cnchar radical, its residual, Kangxi radical, Kangxi residual, strokes -> radical
    ['现', '见', 4, '玉', 4, 8, '王'],
    ['簪', '日', 14, '竹', 12, 18, '竹'],
    ['危', '厄', 2, '卩', 4, 6, '卩'],
    ['禹', '忄', 6, '禸', 5, 9, '禸'],
    ['禽', '忄', 9, '禸', 8, 12, '人'],
    // Agreeing or reassigned radicals of the modern system stay.
    ['河', '氵', 5, '水', 5, 8, '氵'],
    ['个', '人', 1, '丨', 2, 3, '人'],
    ['刀', '', 0, '刀', 0, 2, '刀'],
  ];
  for (const [ch, modern, mr, kangxi, kr, strokes, want] of cases) {
    const r = checkedRadical(ch, modern, mr, kangxi, kr, strokes);
    assert.equal(r.radical, want, ch);
    assert.equal(typeof r.residual, 'number');
  }
  assert.equal(checkedRadical('禽', '忄', 9, '禸', 8, 12).residual, 10);
});

test('orderReadings puts the most used reading first', () => {
  const chars = [
    { char: '了', readings: ['liǎo', 'le', 'liào'], pinlu: [['le', 30101], ['liǎo', 654], ['liào', 19]] },
    { char: '长', readings: ['cháng', 'zhǎng'], pinlu: [['zhǎng', 1879], ['cháng', 1179]] },
    { char: '夹', readings: ['jiá', 'jiā', 'gā'], pinlu: [] },
    { char: '仔', readings: ['zǎi', 'zǐ', 'zī'], pinlu: [['zǐ', 132]] },
  ];
  const entries = [
    { title: '夹子', syllables: ['jiā', 'zi'] },
    { title: '夹袄', syllables: ['jiá', 'ǎo'] },
  ];
  const counts = new Map([['夹子', 500], ['夹袄', 20]]);
  orderReadings(chars, entries, counts, new Tally());
  assert.deepEqual(chars.map((c) => c.readings[0]), ['le', 'cháng', 'jiā', 'zǐ']);
  assert.deepEqual(chars[0].keys, ['le', 'liao']);
  assert.deepEqual(chars[2].readings, ['jiā', 'jiá', 'gā']);
});

test('linkReferences links references to existing entries, never to the entry itself', () => {
  const refs = { words: new Set(['喜欢', '身体']), idioms: new Set(['千钧一发']) };
  const html = linkReferences('见“千钧一发”。同“身体”。见“不存在的词”。', '一发千钧', refs);
  assert.match(html, /^见“<a title="千钧一发" href="javascript:void\(0\);" onclick="window\.external\.DoViewChengyuJieshi\('千钧一发'\)">千钧一发<\/a>”。/);
  assert.match(html, /DoViewCiXiangxi\('身体'\)/);
  assert.match(html, /见“不存在的词”。$/);
  assert.equal(linkReferences('见“喜欢”。', '喜欢', refs), '见“喜欢”。');
  assert.equal(linkReferences('a<b', 'x', refs), 'a&lt;b');
});

test('findBadPatterns finds each known-bad pattern and passes clean text', () => {
  const bad = ['<p>兔子◇用</p>', '<p>云波﹔水波</p>', '<p>作用┝Γ外界</p>', '<p>刀(fdd1)部</p>',
    '<p>①词牌名</p>', '<p>书为三绝。 16.三次断绝。</p>', '<p>见“千钧一发”(74页)</p>', '<p>化学式co。</p>', '<p>上市的a股</p>', '<p>后用守株待兔”比喻</p>'];
  const found = findBadPatterns(bad);
  assert.equal(found.size, bad.length);
  const clean = ['<p>化学式CO。zno+2hcl-→zncl2</p>', '<p>人口1.5亿。2.5公斤</p>', '<p>Xinhai Revolution (1911)</p>',
    '<p>化学式xSiO2·yH2O，D2O</p>', '<p>(dead) human remains</p>', '<a title="x" href="javascript:void(0);">A股</a>'];
  assert.equal(findBadPatterns(clean).size, 0);
});

test('cedictEntry takes the measure words out of the glosses', () => {
  const cases = [
    [{ traditional: '杯子', simplified: '杯子', pinyin: 'bei1 zi5', english: ['cup', 'glass', 'CL:個|个[ge4],隻|只[zhi1]'] },
      ['cup', 'glass'], ['个', '只']],
    [{ traditional: '微信', simplified: '微信', pinyin: 'Wei1 xin4', english: ['Weixin or WeChat'] },
      ['Weixin or WeChat'], []],
    [{ traditional: '本', simplified: '本', pinyin: 'ben3', english: ['root', 'CL:本[ben3]'] }, ['root'], ['本']],
  ];
  for (const [raw, glosses, classifiers] of cases) {
    const e = cedictEntry(raw);
    assert.deepEqual(e.glosses, glosses, raw.simplified);
    assert.deepEqual(e.classifiers, classifiers, raw.simplified);
    assert.equal(e.numbered, raw.pinyin);
    assert.equal(e.simplified, raw.simplified);
  }
});

test('homographReading spaces a homograph\'s reading like the entry\'s syllables', () => {
  const cases = [
    ['kěyǐ', ['kě', 'yǐ'], 'kě yǐ'],
    ['jiéguǒ', ['jié', 'guǒ'], 'jié guǒ'],
    ['bāng·zi', ['bāng', 'zi'], 'bāng zi'],
    ['kāi∥fāng', ['kāi', 'fāng'], 'kāi fāng'],
    ['léiléi', ['lěi', 'lěi'], 'léi léi'],
    // Other letters: as written, without the marks.
    ['kǎnr', ['kǎn', 'ér'], 'kǎnr'],
  ];
  for (const [reading, syllables, want] of cases) assert.equal(homographReading(reading, syllables), want, reading);
});

test('wordHtml shows each homograph under its own heading and reading', () => {
  const w = {
    title: '可以', pinyin: 'kě yǐ', senses: ['表示可能或能够。', '表示许可。', '好；不坏。'],
    homographs: [
      { number: 1, pinyin: 'kě yǐ', senses: ['表示可能或能够。', '表示许可。'] },
      { number: 2, pinyin: 'kě yǐ', senses: ['好；不坏。'] },
    ],
  };
  const html = wordHtml(w, null).xiangxi;
  assert.match(html, /<h3>可以¹ kě yǐ<\/h3><ol><li>表示可能或能够。<\/li><li>表示许可。<\/li><\/ol><h3>可以² kě yǐ<\/h3><ol><li>好；不坏。<\/li><\/ol>/);
  assert.doesNotMatch(html, /可以2|\[kěyǐ\]/);
  // Without homographs the senses stand alone.
  assert.doesNotMatch(wordHtml({ ...w, homographs: undefined }, null).xiangxi, /<h3>/);
});

test('resolvePointers resolves pointers through variant forms and drops those to nothing', () => {
  const opencc = {
    toSimplified: new Map([['餘', ['余', '馀']], ['銷', ['销']]]),
    toTraditional: new Map([['余', ['余', '餘']], ['销', ['銷']]]),
  };
  const variantsOf = variantTable(opencc);
  assert.deepEqual(variantsOf('馀').sort(), ['余', '餘'].sort());
  const titles = new Set(['茶余酒后', '撤销', '千钧一发', '忙碌', '喜欢']);
  const cedictPointer = (name) => ({ 撤消: '撤销' })[name] || null;
  const cases = [
    // title, sense, afterwards
    ['茶余饭后', '见“茶馀酒后”。', '见“茶余酒后”。'],
    ['撤除', '同“撤消”。', '同“撤销”。'],
    ['一发千钧', '见“千钧一发”。', '见“千钧一发”。'],
    ['忙忙碌碌', '见“忙碌碌”。', ''],
    ['丑恶', '亦作“丑惡”、“千钧一发”。', '亦作“千钧一发”。'],
    // A variant that is the entry itself points nowhere.
    ['喜欢', '见“喜歡”。', ''],
    // Senses that say more than a pointer stay as they are.
    ['沿海', '见“沿海地带”一词。', '见“沿海地带”一词。'],
    ['沿海', '顺着海边。', '顺着海边。'],
  ];
  const tally = new Tally();
  const opts = { titles, variantsOf: (c) => (c === '歡' ? ['欢'] : variantsOf(c)), cedictPointer, tally };
  for (const [title, sense, want] of cases) assert.equal(resolvePointers(sense, title, opts), want, `${title} ${sense}`);
  assert.equal(tally.get('pointer resolved through a variant form'), 2);
  assert.equal(tally.get('pointer to nothing dropped'), 3);
});

test('cedictIndex puts common words before proper names, brands and titles', () => {
  const raw = [
    { traditional: '基地', simplified: '基地', pinyin: 'Ji1 di4', english: ['al-Qaeda'] },
    { traditional: '基地', simplified: '基地', pinyin: 'ji1 di4', english: ['base (of operations, industrial, military, research etc)'] },
    { traditional: '統一', simplified: '统一', pinyin: 'Tong3 yi1', english: ['7-Eleven (convenience store chain)'] },
    { traditional: '統一', simplified: '统一', pinyin: 'tong3 yi1', english: ['to unify; to integrate', 'unified; integrated'] },
    { traditional: '大學', simplified: '大学', pinyin: 'da4 xue2', english: ['university', 'college', 'CL:所[suo3]'] },
    { traditional: '大學', simplified: '大学', pinyin: 'Da4 xue2', english: ['the Great Learning'] },
  ].map(cedictEntry);
  const index = cedictIndex(raw);
  assert.equal(index.get('基地')[0].glosses[0], 'base (of operations, industrial, military, research etc)');
  assert.equal(index.get('统一')[0].glosses[0], 'to unify; to integrate');
  assert.equal(index.get('大学')[0].glosses[0], 'university');
  assert.equal(index.get('基地').length, 2);
  // The line above the senses of an everyday word is the common word's.
  const html = wordHtml({ title: '基地', pinyin: 'jī dì', senses: ['根据地。'], gloss: index.get('基地') }, null).xiangxi;
  assert.match(html, /<b>英文<\/b>：base \(of operations/);
  assert.doesNotMatch(html, /al-Qaeda/);
});

test('findBadSenses finds each fault kind of the second pass in word and idiom senses', () => {
  const page = (title, ...senses) => [title, `<div class="box_content"><p><a class="bwladd"></a></p>` +
    `<h2><b>${title}</b> x</h2><ol>${senses.map((x) => `<li>${x}</li>`).join('')}</ol></div>`];
  const bad = [
    ['lost character (? ■ □)', page('沿海', '亦作“?海”。', '顺着海边。')],
    ['lost character (? ■ □)', page('丑恶', '亦作“丑■”。')],
    ['squeezed 。+character between Chinese characters', page('息息相关', '息呼吸时进出的气◆吸也相互关联。')],
    ['conversion debris', page('魔芋', '又称聒颉薄５プ右吨参铮天南星科。')],
    ['unbalanced brackets or quotes', page('就是', '其他‘就’和‘是’合用的情况，参看‘就摹。')],
    ['merged homograph', page('结果', '优良的成绩。 结果2 [jiéguǒ]将人杀死。')],
    ['half-width punctuation in Chinese text', page('自己', '知己亲近;关系密切。')],
    ['pointer to nothing', page('忙忙碌碌', '见“忙碌碌”。')],
    ['self-only definition', page('美好', '好。')],
  ];
  for (const [name, entry] of bad) {
    const found = findBadSenses([entry]);
    assert.ok(found.has(name), `${name}: ${[...found.keys()]}`);
  }
  const clean = [
    page('一发千钧', '见“<a title="千钧一发" href="javascript:void(0);" onclick="window.external.DoViewChengyuJieshi(\'千钧一发\')">千钧一发</a>”。'),
    page('文成公主', '文成公主(?-680)。唐朝公主。', '参看〖经度〗、〖经线〗。'),
    page('长治久安', '治：太平；安：安定。形容国家长期安定、巩固。'),
    page('区间', '满足a≤x≤b的实数x的集合。'),
    // English glosses keep their apostrophes and brackets.
    page('也好', "that's fine; may as well; (reduplicated) regardless of"),
  ];
  assert.equal(findBadSenses(clean).size, 0, [...findBadSenses(clean).entries()].map((e) => e[1].sample).join());
});
