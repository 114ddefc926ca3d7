// Table tests of the explanation repairs, on strings as they stand in cnchar-data.
import assert from 'node:assert/strict';
import { test } from 'node:test';
import { loadJieba } from '../lib/jieba.mjs';
import {
  Tally, dropGarbled, dropLostCharacterClauses, dropPageReferences, dropUnbalanced, formulaCase,
  fullWidthPunctuation, idiomGlossColons, isDamaged, isGarbled, isSelfOnly, isSelfReference, questionMarks, repairSenses,
  restoreExampleColon, restoreOpeningQuotes, restoreUpperLatin, smallFormPunctuation, splitHomographs,
  splitSenses, trimCutOff, unsqueezePeriods,
} from '../lib/repair.mjs';
import { Segmenter } from '../lib/segment.mjs';

const known = new Set(['守株待兔', '中国', '千钧一发', '卢沟桥事变', '三宫', '独出', '匠心独运']);
const isKnown = (w) => known.has(w);

test('unsqueezePeriods puts back 。 and the character merged into one symbol', () => {
  const cases = [
    ['希望能再得到兔子◇用守株待兔”比喻', '希望能再得到兔子。后用守株待兔”比喻'],
    ['由五十六个民族组成『族约占总人口93%。', '由五十六个民族组成。汉族约占总人口93%。'],
    ['景区面积87平方千米〓南多山', '景区面积87平方千米。湖南多山'],
    ['小说家∮北通县(今属北京)人。', '小说家。河北通县(今属北京)人。'],
    ['鼻口为明堂宫∠称"三宫"。', '鼻口为明堂宫。合称"三宫"。'],
    ['殁年，死亡之年⊥"生年"相对。', '殁年，死亡之年。和"生年"相对。'],
    ['次兄﹑二哥→怀琛有《与仲兄夜话》诗。', '次兄﹑二哥。胡怀琛有《与仲兄夜话》诗。'],
    ['二三朵同生叶腋，花色不一§色花瓣可染指甲', '二三朵同生叶腋，花色不一。红色花瓣可染指甲'],
    // The arrow of a chemical equation stays.
    ['氧化锌zno+2hcl-→zncl2+h2o', '氧化锌zno+2hcl-→zncl2+h2o'],
  ];
  for (const [raw, want] of cases) assert.equal(unsqueezePeriods(raw), want, raw);
});

test('unsqueezePeriods puts back the rarer symbols only between Chinese characters', () => {
  const cases = [
    ['息呼吸时进出的气◆吸也相互关联。', '息呼吸时进出的气。呼吸也相互关联。'],
    ['在岳阳城陵矶汇入长江〗运便利。', '在岳阳城陵矶汇入长江。航运便利。'],
    ['亚洲中部的大山系♂贯中国新疆', '亚洲中部的大山系。横贯中国新疆'],
    ['1.玄牡≮色雄马。', '1.玄牡。黑色雄马。'],
    ['兰艾臭草，比喻小人∶人、坏人难于分', '兰艾臭草，比喻小人。好人、坏人难于分'],
    ['犹角色‖贬义。', '犹角色。含贬义。'],
    // Signs of formulas and the 〗 that closes a 〖 stay.
    ['满足a≤x≤b的实数x', '满足a≤x≤b的实数x'],
    ['指比例尺小于1∶10万至大于1∶100万的地图', '指比例尺小于1∶10万至大于1∶100万的地图'],
    ['参看〖经度〗、〖经线〗。', '参看〖经度〗、〖经线〗。'],
  ];
  for (const [raw, want] of cases) assert.equal(unsqueezePeriods(raw), want, raw);
});

test('smallFormPunctuation maps the small forms to the ordinary ones', () => {
  assert.equal(smallFormPunctuation('云状的波纹﹔水波。'), '云状的波纹；水波。');
  assert.equal(smallFormPunctuation('《史记．孝武本纪》﹕"文成言曰﹕\'上即欲与神通﹐'),
    '《史记．孝武本纪》："文成言曰：\'上即欲与神通，');
  assert.equal(smallFormPunctuation('"﹝卢秉﹞因定伏火盘数'), '"〔卢秉〕因定伏火盘数');
  assert.equal(smallFormPunctuation('天子﹑太后'), '天子、太后');
});

test('splitSenses splits numbered, run-on numbered and circled senses', () => {
  const cases = [
    ['1.谓食物味道好，可口。 \n2.容易吃。 \n3.可以吃。', ['谓食物味道好，可口。', '容易吃。', '可以吃。']],
    ['1.亦作"x"。 \n2.对老年妇女的尊称。 \n12.x \n3.祖母。 \n4.丈夫之母。 5.妻子。',
      ['亦作"x"。', '对老年妇女的尊称。 12.x', '祖母。', '丈夫之母。', '妻子。']],
    ['①一个。多指一个人一介武夫②微小，细小。', ['一个。多指一个人一介武夫', '微小，细小。']],
    ['1.剑名。 \n2.青菜的别名。 \n4.山名。', ['剑名。', '青菜的别名。', '山名。']],
    ['1.a。 \n2.b。 \n3.c。为三绝。 8.三次断绝。', ['a。', 'b。', 'c。为三绝。', '三次断绝。']],
    // A number that is not the next one, or a decimal, is text.
    ['人口1.5亿。1990年统计。', ['人口1.5亿。1990年统计。']],
    ['', []],
  ];
  for (const [raw, want] of cases) assert.deepEqual(splitSenses(raw), want, raw);
});

test('dropPageReferences removes page numbers of the print edition', () => {
  assert.equal(dropPageReferences('见千钧一发”(74页)。'), '见千钧一发”。');
  assert.equal(dropPageReferences('即氧化汞”（886页）。'), '即氧化汞”。');
  assert.equal(dropPageReferences('第3页起'), '第3页起');
});

test('isGarbled finds mojibake runs and hex placeholders, not ordinary text', () => {
  const garbled = ['对事物产生影响作用┝Γ外界', '合理使┯茫共同使用', '语出《汉┦椤ぱ钽⒋》',
    '变数的解析函数性质的理论。刀(fdd1)部', '亦作"??3711"。', '但见一fda3Ｍ粒惨然伤我心'];
  const clean = ['世祖中统五年(1264)加号上都', '化学式CO。', '从事高能物理、γ辐射',
    'Xinhai Revolution (1911)', 'from Japanese 萌え "moe"', '梵语sattva的意译'];
  for (const s of garbled) assert.ok(isGarbled(s), s);
  for (const s of clean) assert.ok(!isGarbled(s), s);
});

test('isDamaged finds debris and lost characters that isGarbled leaves to it', () => {
  const damaged = ['又称聒颉薄５プ右吨参铮天南星科。', '其所有不同组合的种数用符号c琻璵表示', '甲弊兵feef＃莫之修缮',
    '亦作“?海”。', '1.亦作“丑■”。', '何必鴽@？', '因旧事则可也，何眼_更改作。', '?，“块”的古字。',
    '本亦作?。'];
  const clean = ['顺着海边。', '指比例尺小于1∶10万', '文成公主(?-680)。唐朝公主。', '从事高能物理、γ辐射',
    '梵语sattva的意译', '于2000～2200°C高温下', '瑞士苏黎世(Zürich)'];
  for (const s of damaged) assert.ok(isDamaged(s), s);
  for (const s of clean) assert.ok(!isDamaged(s), s);
  // CC-CEDICT's English may hold kana; only the explanations are checked for debris.
  assert.ok(!isGarbled('from Japanese 萌え "moe"'));
});

test('questionMarks makes a "?" that ends a question full-width and leaves a lost character', () => {
  const cases = [
    ["如我所说，契佛心否?'群石皆为点头", "如我所说，契佛心否？'群石皆为点头"],
    ['闵子骞曰仍旧贯，如之何?何必改作', '闵子骞曰仍旧贯，如之何？何必改作'],
    ['此言何谓也?"', '此言何谓也？"'],
    ['亦作"?海"。', '亦作"?海"。'],
    ['郄，本亦作?。', '郄，本亦作?。'],
    ['梵语m?ra的译音', '梵语m?ra的译音'],
  ];
  for (const [raw, want] of cases) assert.equal(questionMarks(raw), want, raw);
});

test('dropLostCharacterClauses drops references to lost forms and mends the headword', () => {
  const cases = [
    // title, sense, afterwards
    ['沿海', '亦作“?海”。', ''],
    ['亲戚', '亦作“亲?”。亦作“亲?”。亦作“亲戚”。', '亦作“亲戚”。'],
    ['摇头晃脑', '见“摇头?脑”。', ''],
    ['丑恶', '亦作“丑■”。', ''],
    ['王孙草', '汉淮南小山《招隐士》“王孙游兮不归，春草生兮萋萋。”后以“王]草”指牵人离愁的景色。',
      '汉淮南小山《招隐士》“王孙游兮不归，春草生兮萋萋。”后以“王孙草”指牵人离愁的景色。'],
    ['顽石点头', '语本晋□□《莲社高贤传．道生法师》', '语本《莲社高贤传．道生法师》'],
    ['摩罗', '梵语m?ra的译音。即魔。', '梵语的译音。即魔。'],
    ['弥陀', '阿弥陀佛(amit?bha)的省称。', '阿弥陀佛的省称。'],
    // A placeholder of the hex kind is left to dropGarbled; clean text stays.
    ['婆婆', '亦作“??3711”。', '亦作“??3711”。'],
    ['一发千钧', '见“千钧一发”。', '见“千钧一发”。'],
  ];
  for (const [title, raw, want] of cases) assert.equal(dropLostCharacterClauses(raw, title), want, title);
});

test('fullWidthPunctuation writes ; : , ! and single quotes full-width inside Chinese text', () => {
  const cases = [
    ['代词。自身，本身。知己亲近;关系密切。', '代词。自身，本身。知己亲近；关系密切。'],
    ["表示许可你～走了。参看'能'条d、e两项。", '表示许可你～走了。参看‘能’条d、e两项。'],
    ['注:"兰"同"阑"', '注："兰"同"阑"'],
    // Latin, formulas and times stay.
    ['Xinhai Revolution (1911); see also', 'Xinhai Revolution (1911); see also'],
    ['10:30开会', '10:30开会'],
    ['f(x)=a,b', 'f(x)=a,b'],
  ];
  for (const [raw, want] of cases) assert.equal(fullWidthPunctuation(raw), want, raw);
});

test('dropUnbalanced keeps the sentences before an unpaired bracket or quote', () => {
  const cases = [
    ['单用，表示同意～，～，您的话很对。其他‘就’和‘是’合用的情况，参看‘就摹。', '单用，表示同意～，～，您的话很对。'],
    ['古代高丽语（人取物。', ''],
    ['世祖中统五年(1264)加号上都。', '世祖中统五年(1264)加号上都。'],
    ['语出《论语》“鲁人为长府，闵子骞曰‘仍旧贯’。”', '语出《论语》“鲁人为长府，闵子骞曰‘仍旧贯’。”'],
  ];
  for (const [raw, want] of cases) assert.equal(dropUnbalanced(raw), want, raw);
});

test('isSelfOnly finds a definition that only repeats the headword or one of its characters', () => {
  assert.ok(isSelfOnly('这样。', '这样'));
  assert.ok(isSelfOnly('照顾。', '照顾'));
  assert.ok(isSelfOnly('好。', '美好'));
  assert.ok(isSelfOnly('肝。', '肝脏'));
  assert.ok(!isSelfOnly('肝脏。', '肝'));
  assert.ok(!isSelfOnly('美。', '好看'));
  assert.ok(!isSelfOnly('这样做。', '这样'));
});

test('dropGarbled keeps clean examples and sentences, drops the rest', () => {
  const cases = [
    ['使人或器物等为某种目的服务使用干部｜使用工具｜合理使┯茫共同使用。',
      '使人或器物等为某种目的服务使用干部｜使用工具。'],
    ['同一山丘上的貉。原比喻无所差别的同一类东西。语出《汉┦椤ぱ钽⒋》古与今如一丘之貉。”',
      '同一山丘上的貉。原比喻无所差别的同一类东西。'],
    ['对事物产生影响作用┝Γ外界事物作用于人的感觉器官，从而产生印象。', ''],
    ['在某方面有特长擅长油┗｜玩电脑游戏他挺擅长的。', ''],
    ['令人满意；好手术经过～｜养成讲卫生的～习惯。', '令人满意；好手术经过～｜养成讲卫生的～习惯。'],
  ];
  for (const [raw, want] of cases) assert.equal(dropGarbled(raw), want, raw);
});

test('restoreOpeningQuotes puts “ before the quoted word or removes a stray ”', () => {
  const cases = [
    ['后用守株待兔”比喻死守狭隘经验', '后用“守株待兔”比喻死守狭隘经验'],
    ['简称中国”。1949年10月1日成立', '简称“中国”。1949年10月1日成立'],
    ['见千钧一发”。', '见“千钧一发”。'],
    ['即卢沟桥事变”。', '即“卢沟桥事变”。'],
    ['俗称电石”。化学式CaC2。', '俗称“电石”。化学式CaC2。'],
    ['倡同唱”。', '倡同“唱”。'],
    ['亦作匠心独出”、匠心独运”。', '亦作“匠心独出”、“匠心独运”。'],
    ['合称“三宫”。', '合称“三宫”。'],
    ['古与今如一丘之貉。”', '古与今如一丘之貉。'],
  ];
  for (const [raw, want] of cases) assert.equal(restoreOpeningQuotes(raw, isKnown), want, raw);
});

test('restoreUpperLatin restores formulas, letters before 股/型 and abbreviations', () => {
  const cases = [
    ['化学式co。无色无臭气体。', '化学式CO。无色无臭气体。'],
    ['俗称电石”。化学式cac2。', '俗称电石”。化学式CaC2。'],
    ['化学式xsio2·yh2o。', '化学式xSiO2·yH2O。'],
    ['在上海证券交易所上市的a股', '在上海证券交易所上市的A股'],
    ['背心型、“h”型或x型等', '背心型、“H”型或X型等'],
    ['于2000～2200°c高温下', '于2000～2200°C高温下'],
    ['脱氧核糖核酸（dna）', '脱氧核糖核酸（DNA）'],
    // Latin that is not one of the patterns stays as it is.
    ['梵语sattva的意译', '梵语sattva的意译'],
    ['如设鸡翁数为x，鸡母数为y', '如设鸡翁数为x，鸡母数为y'],
  ];
  for (const [raw, want] of cases) assert.equal(restoreUpperLatin(raw), want, raw);
  assert.equal(formulaCase('cuso4'), 'CuSO4');
  assert.equal(formulaCase('hno3'), 'HNO3');
  assert.equal(formulaCase('qq'), null);
});

test('trimCutOff keeps complete sentences of a sense cut off mid-sentence', () => {
  assert.equal(trimCutOff('大江之南，大海之北。形容地域广阔，'), '大江之南，大海之北。');
  assert.equal(trimCutOff('忠于职守，不回避危险，'), '');
  assert.equal(trimCutOff('谓食物味道好，可口。'), '谓食物味道好，可口。');
});

test('isSelfReference finds a sense that only names its own entry', () => {
  assert.ok(isSelfReference('见“喜欢”。', '喜欢'));
  assert.ok(isSelfReference('同“身体”', '身体'));
  assert.ok(isSelfReference('亦作“婆婆”。', '婆婆'));
  assert.ok(!isSelfReference('见“千钧一发”。', '一发千钧'));
  assert.ok(!isSelfReference('见“喜欢”一词的用法。', '喜欢'));
});

test('repairSenses: whole entries as the source has them', () => {
  const tally = new Tally();
  const cases = [
    ['喜欢', '1.见"喜欢"。', []],
    ['守株待兔', '语出《韩非子·五蠹》相传……希望能再得到兔子◇用守株待兔”比喻死守狭隘经验而不知变通。',
      ['语出《韩非子·五蠹》相传……希望能再得到兔子。后用“守株待兔”比喻死守狭隘经验而不知变通。']],
    ['婆婆', '1.亦作"??3711"。 \n2.对老年妇女的尊称。 \n3.祖母。 \n4.母亲。 \n5.丈夫之母。 6.妻子。',
      ['对老年妇女的尊称。', '祖母。', '母亲。', '丈夫之母。', '妻子。']],
    ['作用', '①对事物产生影响作用┝Γ外界事物作用于人的感觉器官，从而产生印象。②对事物产生的影响、效果副作用｜消极作用｜带头作用。',
      ['对事物产生的影响、效果副作用｜消极作用｜带头作用。']],
    ['一发千钧', '见千钧一发”(74页)。', ['见“千钧一发”。']],
  ];
  for (const [title, raw, want] of cases) {
    assert.deepEqual(repairSenses(raw, title, { isKnown, tally }), want, title);
  }
  assert.equal(tally.get('self-reference dropped'), 1);
  assert.equal(tally.get('squeezed ◇ -> 。后'), 1);
  assert.equal(tally.get('page reference dropped'), 1);
  assert.ok(tally.get('garbled sense dropped') >= 2);
});

test('repairSenses: lost characters, debris, self-only senses and punctuation in whole entries', () => {
  const tally = new Tally();
  const cases = [
    ['沿海', '1.亦作"?海"。 \n2.顺着海边。 \n3.靠海地带。', ['顺着海边。', '靠海地带。']],
    ['亲戚', '1.亦作"亲?"。亦作"亲?"。亦作"亲戚"。 \n2.与自己有血缘或婚姻关系的人。 \n3.亲爱;亲近。',
      ['与自己有血缘或婚姻关系的人。', '亲爱；亲近。']],
    ['摇头晃脑', '1.见"摇头?脑"。', []],
    ['这样', '1.这样。', []],
    ['美好', '1.好。', []],
    ['魔芋', '又称聒颉薄５プ右吨参铮天南星科。多年生草本。', []],
    ['修缮', '修理建筑物等对故宫进行修缮｜甲弊兵feef＃莫之修缮。', ['修理建筑物等对故宫进行修缮。']],
    ['息息相关', '息呼吸时进出的气◆吸也相互关联。', ['息呼吸时进出的气。呼吸也相互关联。']],
  ];
  for (const [title, raw, want] of cases) {
    assert.deepEqual(repairSenses(raw, title, { isKnown, tally }), want, title);
  }
  assert.equal(tally.get('reference with a lost character dropped'), 4);
  assert.equal(tally.get('sense that only repeats the headword dropped'), 2);
  assert.equal(tally.get('half-width ; made full-width'), 1);
});

// jieba's dictionary (Debian's python3-jieba), as the build reads it.
const jieba = loadJieba();
const segmenter = new Segmenter(jieba.counts);
const lexicon = {
  cut: (text) => segmenter.cut(text),
  isWord: (w) => jieba.counts.has(w),
  tagOf: (w) => jieba.tags.get(w),
};

test('Segmenter cuts along the most probable route through the dictionary', () => {
  assert.deepEqual(segmenter.cut('好手术经过～'), ['好', '手术', '经过', '～']);
  assert.deepEqual(segmenter.cut('效果副作用'), ['效果', '副作用']);
  assert.deepEqual(segmenter.cut(''), []);
});

test('restoreExampleColon puts back the ： where the cut is certain, else leaves the sense', () => {
  const cases = [
    // title, sense as repaired so far, sense afterwards
    ['良好', '令人满意；好手术经过～｜养成讲卫生的～习惯。', '令人满意；好：手术经过～｜养成讲卫生的～习惯。'],
    ['作用', '对事物产生的影响、效果副作用｜消极作用｜带头作用。', '对事物产生的影响、效果：副作用｜消极作用｜带头作用。'],
    ['宽敞', '宽阔；宽大这间屋子很～。', '宽阔；宽大：这间屋子很～。'],
    ['谫陋', '〈书〉浅陋学识～。', '〈书〉浅陋：学识～。'],
    ['身故', '死去身故多年｜不幸身故。', '死去：身故多年｜不幸身故。'],
    ['边陲', '边境～重镇。', '边境：～重镇。'],
    // A definition of several words and an example that opens with its marker.
    ['思潮', '一阵子涌现出的念头思潮起伏｜思潮滚滚。', '一阵子涌现出的念头：思潮起伏｜思潮滚滚。'],
    ['烽火', '比喻战火或战争～连天。', '比喻战火或战争：～连天。'],
    ['煊赫', '形容气势或名声很大煊赫一时的大家族｜名声煊赫。', '形容气势或名声很大：煊赫一时的大家族｜名声煊赫。'],
    // The example's own words before the marker: its subject, a verb that governs the headword,
    // a negation.
    ['仙子', '仙女月宫仙子临凡｜其中绰约多仙子。', null],
    ['祸害', '损害；损坏野猪～了一大片庄稼。', null],
    ['盖子', '器物上部有遮蔽作用的东西茶杯～碎了。', null],
    ['静养', '安静地休养你这病需要～一段时间。', null],
    ['捉弄', '戏耍；戏弄有意捉弄人｜他被人捉弄过几次，再也不敢去了。', null],
    ['私通', '私下交往、勾结蕃王不宜私通宾客｜定了个私通敌国之罪。', null],
    // The clause after a "，" may be inside the example (十分～).
    ['开心', '心情快乐舒畅同志们住在一起，说说笑笑，十分～。', null],
    ['开拔', '（军队）由驻地或休息处出发第三天拂晓前，部队～了。', null],
    // The definition is a phrase, not one word (集中视线：～细看, 繁荣兴盛：这个城市…).
    ['定睛', '集中视线～细看。', null],
    ['繁盛', '繁荣兴盛这个城市越来越～了。', null],
    ['故技', '老花招；老手法～重演。也作故伎。', null],
    ['必要', '不可缺少；非这样不行开展批评和自我批评是十分～的｜为了集体的利益，～时可以牺牲个人的利益。', null],
    ['科学', '合乎科学的～种田｜这种说法不～｜革命精神和～态度相结合。', null],
    // An enumeration of the example, not of the definition.
    ['鼎立', '三方面的势力对立（像鼎的三条腿）赤壁之战决定了魏、蜀、吴三国～的局面。', null],
    // No marked example, or the colon is there already.
    ['作用', '用心，用意他的话是有作用的。', null],
    ['户口', '住户和人口，例如旧时称某一地有若干户，若干口。', null],
    ['良好', '令人满意；好：手术经过～｜养成讲卫生的～习惯。', null],
  ];
  const tally = new Tally();
  for (const [title, sense, want] of cases) {
    assert.equal(restoreExampleColon(sense, title, lexicon, tally), want ?? sense, title);
  }
  assert.equal(tally.get('lost ： before the first example put back'), 9);
  // Without a lexicon nothing changes.
  assert.equal(restoreExampleColon('边境～重镇。', '边陲', null), '边境～重镇。');
});

test('idiomGlossColons puts back the ： after the idiom\'s own characters and words it glosses', () => {
  const glossLexicon = { ...lexicon, isWord: (w) => jieba.counts.has(w) || ['虚利'].includes(w) };
  const cases = [
    // title, sense, afterwards (null: unchanged)
    ['长治久安', '治太平；安安定。形容国家长期安定、巩固。', '治：太平；安：安定。形容国家长期安定、巩固。'],
    ['驰名中外', '驰传播。形容名声传播得极远。', '驰：传播。形容名声传播得极远。'],
    ['忧心忡忡', '忡忡忧虑不安的样子。形容心事重重，非常忧愁。', '忡忡：忧虑不安的样子。形容心事重重，非常忧愁。'],
    ['浮名虚利', '浮名虚有的名声。虚利空有的利益。形容名利是空虚的东西。',
      '浮名：虚有的名声。虚利：空有的利益。形容名利是空虚的东西。'],
    ['斤斤计较', '斤斤形容明察，引伸为琐碎细小。只对无关紧要的事过分计较。',
      '斤斤：形容明察，引伸为琐碎细小。只对无关紧要的事过分计较。'],
    ['蔓蔓日茂', '蔓蔓形容长久。天长日久，一天天茂盛起来。', '蔓蔓：形容长久。天长日久，一天天茂盛起来。'],
    // Paraphrases, not glosses.
    ['心花怒放', '心里高兴得像花儿盛开一样。形容极其高兴。', null],
    ['不饥不寒', '不挨饿受冻。生活不愁温饱。', null],
    ['风行革偃', '风一吹草就倒下。比喻道德文教的感化人。', null],
    ['遇水架桥', '遇水阻拦，就架桥通过。形容不怕阻力，奋勇前进。', null],
    ['唇枪舌剑', '舌如剑，唇象枪。形容辩论激烈，言词锋利，象枪剑交锋一样。', null],
    ['卓荦超伦', '卓荦超绝。伦类。才能突出，超出一般人。', null],
    // Nothing after the glosses, or the colon is there already.
    ['守株待兔', '守株待兔。', null],
    ['长治久安', '治：太平；安：安定。形容国家长期安定、巩固。', null],
  ];
  const tally = new Tally();
  for (const [title, sense, want] of cases) {
    assert.equal(idiomGlossColons(sense, title, glossLexicon, tally), want ?? sense, title);
  }
  assert.equal(tally.get('idiom character gloss: ： put back'), 8);
  assert.equal(idiomGlossColons('治太平；安安定。形容国家长期安定。', '长治久安', null), '治太平；安安定。形容国家长期安定。');
});

test('splitHomographs splits "X1 … X2 [pinyin] …" into its homographs', () => {
  const cases = [
    ['可以', '可以1①表示可能或能够不会的事情。②表示许可你～走了。 可以2 [kěyǐ]①好；不坏这篇文章写得还～。',
      [[1, null, '①表示可能或能够不会的事情。②表示许可你～走了。'], [2, 'kěyǐ', '①好；不坏这篇文章写得还～。']]],
    ['结果', '结果1在一定阶段，事物发展所达到的最后状态。 结果2 [jiéguǒ]将人杀死（多见于早期白话）。另见jiē∥guǒ。',
      [[1, null, '在一定阶段，事物发展所达到的最后状态。'], [2, 'jiéguǒ', '将人杀死（多见于早期白话）。另见jiē∥guǒ。']]],
    ['溜子', '溜子1矿井中的槽形传送工具。 溜子2 [liù·zi]〈方〉土匪帮伙。 溜子3 [liù·zi]〈方〉迅速的水流。',
      [[1, null, '矿井中的槽形传送工具。'], [2, 'liù·zi', '〈方〉土匪帮伙。'], [3, 'liù·zi', '〈方〉迅速的水流。']]],
    ['丁香', '丁香1①落叶灌木。 丁香2[dīngxiāng]常绿乔木。', [[1, null, '①落叶灌木。'], [2, 'dīngxiāng', '常绿乔木。']]],
    // No homographs: one part.
    ['好吃', '1.谓食物味道好，可口。', [[0, null, '1.谓食物味道好，可口。']]],
    ['某某', '某某1谓某人。', [[0, null, '某某1谓某人。']]],
  ];
  for (const [title, text, want] of cases) {
    assert.deepEqual(splitHomographs(text, title).map((g) => [g.number, g.reading, g.text]), want, title);
  }
});
