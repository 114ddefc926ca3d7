/*
 * Implements a label that emits clicked only when a left press and its release both happen on it.
 * A logo subclass paints itself in code. The press handler records whether the left button went
 * down; the release handler checks that flag, the button and the position, clears the flag, and
 * emits last.
 */
#include "LinkLabel.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

TLinkLabel::TLinkLabel(const QString& AText, QWidget* AParent) : QLabel(AText, AParent) {
  setCursor(Qt::PointingHandCursor);
  setAttribute(Qt::WA_Hover);
}

void TLinkLabel::mousePressEvent(QMouseEvent* AEvent) {
  FPressed = AEvent->button() == Qt::LeftButton;
  AEvent->accept();
}

void TLinkLabel::mouseReleaseEvent(QMouseEvent* AEvent) {
  // A right press, or a left press whose release lands outside rect(), gives no click. For
  // example, pressing inside and releasing 5 px past the right edge yields false.
  const bool click = FPressed && AEvent->button() == Qt::LeftButton && rect().contains(AEvent->position().toPoint());
  FPressed = false;
  AEvent->accept();
  if (click) Q_EMIT clicked();
}

TLinkImage::TLinkImage(QWidget* AParent) : TLinkLabel(QString(), AParent) {
  setToolTip(QStringLiteral("访问墨言通网站"));
}

void TLinkImage::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  p.setRenderHint(QPainter::TextAntialiasing);

  // The seal: a rounded vermilion square with 墨 in white.
  const int side = 44;
  // The seal sits 14 px from the left and is centred vertically: in a 60 px high label its top is
  // (60 - 44) / 2 = 8.
  const QRectF seal(14, (height() - side) / 2.0, side, side);
  QPainterPath path;
  path.addRoundedRect(seal, 8, 8);
  QLinearGradient fill(seal.topLeft(), seal.bottomRight());
  fill.setColorAt(0, QColor(0xe0, 0x4a, 0x36));
  fill.setColorAt(1, QColor(0xb3, 0x24, 0x1a));
  p.fillPath(path, fill);
  p.setPen(QPen(QColor(255, 255, 255, 150), 1.5));
  // A thin translucent white border is inset 3 px on each side with a smaller corner radius, drawn
  // inside the gradient square.
  p.drawRoundedRect(seal.adjusted(3, 3, -3, -3), 6, 6);

  QFont sealFont;
  sealFont.setFamilies({QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Noto Sans CJK SC")});
  sealFont.setPixelSize(28);
  sealFont.setBold(true);
  p.setFont(sealFont);
  p.setPen(Qt::white);
  p.drawText(seal, Qt::AlignCenter, QStringLiteral("墨"));

  // The name and a subtitle.
  QFont nameFont = sealFont;
  nameFont.setPixelSize(25);
  p.setFont(nameFont);
  p.setPen(QColor(0, 0, 0, 60));
  // The name box starts 10 px right of the seal and 3 px above its top, and is 30 px high. Drawing
  // the text first shifted by (1, 1) in translucent black gives a shadow under the white text.
  const QRectF name(seal.right() + 10, seal.top() - 3, width() - seal.right() - 10, 30);
  p.drawText(name.translated(1, 1), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("墨言通"));
  p.setPen(Qt::white);
  p.drawText(name, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("墨言通"));

  QFont subFont;
  subFont.setFamilies({QStringLiteral("Noto Sans CJK SC")});
  subFont.setPixelSize(11);
  subFont.setLetterSpacing(QFont::AbsoluteSpacing, 1.5);
  p.setFont(subFont);
  p.setPen(QColor(0xd6, 0xe7, 0xf8));
  // The subtitle box starts 1 px below the name box and 1 px further right, and is 16 px high.
  p.drawText(QRectF(name.left() + 1, name.bottom() + 1, name.width(), 16), Qt::AlignLeft | Qt::AlignVCenter,
             QStringLiteral("汉语字词典"));
}
