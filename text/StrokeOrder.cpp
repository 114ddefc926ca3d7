/*
 * Builds the stroke-order block of a character page and reads the stored data it draws from.
 * StrokeJson turns a stored value into hanzi-writer JSON. StrokeOrderBlock wraps that JSON in a
 * hidden div that holds the play, replay and step buttons, a JSON data element, the library script
 * and the inline driver kScript. The driver finds the box and the data by their fixed ids and
 * gives up when HanziWriter is undefined, so the data element and the library script come before
 * it in the block. ScriptSafeJson keeps the JSON from closing the data element early.
 */
#include "StrokeOrder.h"

#include <QByteArray>

#include "PageText.h"

namespace {

// Drives the writer: plays once on load, then 播放 plays or pauses, 重播 starts over and
// 下一笔 draws the next stroke (from the first again after the last). Stroke colours follow the
// stylesheet (custom properties of .mv_strokes), also when the theme changes while the page
// is open.
const char16_t kScript[] = uR"JS(
(function () {
  var box = document.getElementById('mv_strokes');
  if (!box || typeof HanziWriter === 'undefined') return;
  var data = JSON.parse(document.getElementById('mv_strokes_data').textContent);
  var count = data.strokes.length, next = 0, state = 'idle';
  var play = box.querySelector('[data-act=play]'), counter = box.querySelector('.mv_strokes_count');
  function color(name, fallback) {
    var v = getComputedStyle(box).getPropertyValue(name).trim();
    return v || fallback;
  }
  function show() {
    play.textContent = state === 'playing' ? '暂停' : '播放';
    counter.textContent = state === 'stepping' ? next + '/' + count : count + '画';
  }
  var writer = HanziWriter.create(box.querySelector('.mv_strokes_target'), box.getAttribute('data-char'), {
    width: 150, height: 150, padding: 8, showCharacter: false, showOutline: true,
    strokeAnimationSpeed: 1, delayBetweenStrokes: 250,
    strokeColor: color('--mv-stroke', '#333333'), outlineColor: color('--mv-outline', '#dddddd'),
    drawingColor: color('--mv-stroke', '#333333'),
    charDataLoader: function (ch, done) { done(data); },
    onLoadCharDataSuccess: function () { box.setAttribute('data-loaded', String(count)); }
  });
  // Steps run one after another; play and replay end a queue of steps still waiting.
  var chain = Promise.resolve(), round = 0;
  function animate() {
    round++; state = 'playing'; next = 0; show();
    writer.animateCharacter({ onComplete: function (r) {
      if (r && r.canceled) return;
      if (state === 'playing') { state = 'idle'; show(); }
    } });
  }
  play.onclick = function () {
    if (state === 'playing') { writer.pauseAnimation(); state = 'paused'; }
    else if (state === 'paused') { writer.resumeAnimation(); state = 'playing'; }
    else { animate(); return; }
    show();
  };
  box.querySelector('[data-act=replay]').onclick = animate;
  box.querySelector('[data-act=step]').onclick = function () {
    var restart = state !== 'stepping' || next >= count, stroke, mine;
    if (restart) { next = 0; round++; }
    stroke = next++; mine = round;
    state = 'stepping';
    show();
    chain = chain.then(function () {
      if (mine !== round) return null;
      return restart ? writer.hideCharacter({ duration: 0 }) : null;
    }).then(function () {
      return mine === round ? writer.animateStroke(stroke) : null;
    });
  };
  new MutationObserver(function () {
    writer.updateColor('strokeColor', color('--mv-stroke', '#333333'));
    writer.updateColor('outlineColor', color('--mv-outline', '#dddddd'));
  }).observe(document.documentElement, { attributes: true, attributeFilter: ['class'] });
  box.style.display = '';
  animate();
})();
)JS";

// JSON inside a script element: no character of it may end or comment the element.
QString ScriptSafeJson(const QString& AData) {
  // Each escaped character turns one UTF-16 unit into six, so the reserved size is only the lower
  // bound: "<b>" grows from 3 units to 18.
  QString out;
  out.reserve(AData.size());
  for (const QChar c : AData) {
    if (c == u'<') out += QStringLiteral("\\u003c");
    else if (c == u'>') out += QStringLiteral("\\u003e");
    else if (c == u'&') out += QStringLiteral("\\u0026");
    else out += c;
  }
  return out;
}

}  // namespace

// A BLOB is taken as qCompress output and inflated; qUncompress gives an empty array for damaged
// input, which yields an empty string and so no block. Any other type is read as text with
// toString.
QString StrokeJson(const QVariant& AStored) {
  if (AStored.typeId() == QMetaType::QByteArray) return QString::fromUtf8(qUncompress(AStored.toByteArray()));
  return AStored.toString();
}

// The block starts with display:none, and only the driver clears it after creating the writer, so
// a library that fails to load leaves nothing visible. AChar fills both data-char, which the
// driver draws, and the title.
QString StrokeOrderBlock(const QString& AChar, const QString& AData, const QString& AScriptSrc) {
  if (AData.isEmpty()) return {};
  return QStringLiteral("<div id=\"mv_strokes\" class=\"mv_strokes\" style=\"display:none\" data-char=\"") +
         EscapeHtmlAttr(AChar) + QStringLiteral("\" title=\"") + EscapeHtmlAttr(AChar) +
         QStringLiteral("的笔顺\"><div class=\"mv_strokes_target\"></div><div class=\"mv_strokes_bar\">") +
         QStringLiteral("<button type=\"button\" data-act=\"play\">播放</button>") +
         QStringLiteral("<button type=\"button\" data-act=\"replay\">重播</button>") +
         QStringLiteral("<button type=\"button\" data-act=\"step\">下一笔</button>") +
         QStringLiteral("<span class=\"mv_strokes_count\"></span></div>") +
         QStringLiteral("<script type=\"application/json\" id=\"mv_strokes_data\">") + ScriptSafeJson(AData) +
         QStringLiteral("</script><script src=\"") + EscapeHtmlAttr(AScriptSrc) +
         QStringLiteral("\"></script><script>") + QString::fromUtf16(kScript) +
         QStringLiteral("</script></div>");
}
