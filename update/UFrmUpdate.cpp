/*
 * Builds a fixed-size update window from absolutely placed labels, a framed white box holding a
 * progress bar, and a green bottom strip with the running version. A one-second timer counts
 * elapsed time into lbl6. showEvent centres the window and resets the count only for a show the
 * program asks for. closeEvent sends every close through FormCloseQuery unless the query has been
 * switched off, and a confirmed query stops the thread held in FUpdateThread. The worker writes
 * into lblInfo, lblVersion and the progress bar through the global FrmUpdate.
 */
#include "UFrmUpdate.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFrame>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>
#include <QTimer>

#include "BaseThread.h"
#include "Dialogs.h"
#include "SystemCtrl.h"

// Null until assigned; ShowForm, UpdateForm and WorkProgress all return without touching it while
// it is null.
TFrmUpdate* FrmUpdate = nullptr;

namespace {

// Uses the first installed family in the list. A pixel size keeps text heights in step with the
// fixed pixel geometry of the window.
QFont PixelFont(const QStringList& AFamilies, int APixelSize, bool ABold = false) {
  QFont font;
  font.setFamilies(AFamilies);
  font.setPixelSize(APixelSize);
  font.setBold(ABold);
  return font;
}

// The Song face under its Chinese and Latin names, then Noto CJK faces as fallbacks.
QFont SongFont(int APixelSize, bool ABold = false) {
  return PixelFont({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("Noto Serif CJK SC"),
                    QStringLiteral("Noto Sans CJK SC")},
                   APixelSize, ABold);
}

// A fixed-size label whose lines share its height evenly: the CJK fallback fonts are taller
// than the pixel size asked for, and a plain label would cut off the second line.
class TLinesLabel : public QLabel {
 public:
  using QLabel::QLabel;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.setFont(font());
    painter.setPen(palette().color(QPalette::WindowText));
    const QStringList lines = text().split(u'\n');
    // lbl2 is 26 pixels high with two lines, so each line gets a 13-pixel band. Empty text still
    // splits into one line, and the max keeps the divisor at least 1.
    const int step = height() / std::max<int>(1, static_cast<int>(lines.size()));
    for (int i = 0; i < lines.size(); ++i)
      painter.drawText(QRect(0, i * step, width(), step), Qt::AlignLeft | Qt::AlignVCenter, lines[i]);
  }
};

QLabel* MakeLabel(QWidget* AParent, const char* AName, const QString& AText, int ALeft, int ATop) {
  auto* label = new QLabel(AText, AParent);
  label->setObjectName(QString::fromLatin1(AName));
  // Lets the window or box background show through; the caller sets the size.
  label->setAttribute(Qt::WA_TranslucentBackground);
  label->move(ALeft, ATop);
  return label;
}

// The labels inside the group box: green Song type, 13 pixels. Plain text: the version comes
// from the update server's list, and markup there must not be drawn (or fetch anything).
QLabel* BoxLabel(QWidget* ABox, const char* AName, const QString& AText, int ALeft, int ATop, int AWidth) {
  QLabel* label = MakeLabel(ABox, AName, AText, ALeft, ATop);
  label->setTextFormat(Qt::PlainText);
  label->setFont(SongFont(13));
  label->setStyleSheet(QStringLiteral("color: #008000; background: transparent;"));
  // A fixed 16-pixel height, so a long version string is cut off at the width instead of moving
  // the rows below it.
  label->resize(AWidth, 16);
  return label;
}

}  // namespace

TFrmUpdate::TFrmUpdate(QWidget* AParent) : QWidget(AParent) {
  setObjectName(QStringLiteral("FrmUpdate"));
  setWindowTitle(QStringLiteral(" 更新"));
  setFont(PixelFont({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans")}, 11));
  // The size is fixed before any child is placed, because the bottom strip's position is computed
  // from height().
  setFixedSize(504, 218);
  setAutoFillBackground(true);

  lbl1 = MakeLabel(this, "lbl1", QStringLiteral("软件升级"), 155, 10);
  lbl1->setFont(SongFont(19, true));
  lbl1->resize(120, 22);

  // The line break splits the text into the two bands that TLinesLabel draws.
  lbl2 = new TLinesLabel(QStringLiteral("软件升级是为了完善软件，提供更佳更快更丰富的功能，\n更好更方便为您使用！"), this);
  lbl2->setObjectName(QStringLiteral("lbl2"));
  lbl2->setAttribute(Qt::WA_TranslucentBackground);
  lbl2->setFont(PixelFont({QStringLiteral("MS Sans Serif"), QStringLiteral("Noto Sans CJK SC")}, 11));
  lbl2->setGeometry(153, 33, 351, 26);
  lbl2->setFixedSize(351, 26);
  QPalette shadow = lbl2->palette();
  shadow.setColor(QPalette::WindowText, QColor(0x80, 0x80, 0x80));  // the button-shadow grey
  lbl2->setPalette(shadow);

  rzgrpbx1 = new QFrame(this);
  rzgrpbx1->setObjectName(QStringLiteral("rzgrpbx1"));
  // Labels and the progress bar inside use the box's own coordinates, starting at its top-left
  // corner.
  rzgrpbx1->setGeometry(8, 58, 479, 129);
  rzgrpbx1->setFrameShape(QFrame::Box);
  rzgrpbx1->setStyleSheet(QStringLiteral("QFrame#rzgrpbx1 { background: white; border: 1px solid #b8c8b8; }"));

  lbl4 = BoxLabel(rzgrpbx1, "lbl4", QStringLiteral("正在升级中"), 8, 32, 80);
  rzprgrstsProgress = new QProgressBar(rzgrpbx1);
  rzprgrstsProgress->setObjectName(QStringLiteral("rzprgrstsProgress"));
  rzprgrstsProgress->setGeometry(92, 28, 365, 20);
  rzprgrstsProgress->setRange(0, 100);
  rzprgrstsProgress->setValue(0);
  rzprgrstsProgress->setAlignment(Qt::AlignCenter);
  rzprgrstsProgress->setFormat(QStringLiteral("%p%"));
  rzprgrstsProgress->setStyleSheet(QStringLiteral(
      "QProgressBar { background: white; border: 1px solid #9cc79a; color: #1f5f1f; }"
      "QProgressBar::chunk { background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #8EEF69, "
      "stop:1 #71CA64); }"));
  lbl7 = BoxLabel(rzgrpbx1, "lbl7", QStringLiteral("更新版本："), 8, 63, 80);
  lblVersion = BoxLabel(rzgrpbx1, "lblVersion", QStringLiteral("版本信息"), 92, 63, 370);
  lbl8 = BoxLabel(rzgrpbx1, "lbl8", QStringLiteral("更新状态："), 8, 86, 80);
  lblInfo = BoxLabel(rzgrpbx1, "lblInfo", QStringLiteral("更新状态"), 92, 86, 370);
  lbl5 = BoxLabel(rzgrpbx1, "lbl5", QStringLiteral("已用时间："), 8, 107, 80);
  lbl6 = BoxLabel(rzgrpbx1, "lbl6", QStringLiteral("已用时间"), 92, 107, 370);

  rzpnl_Bottom = new QFrame(this);
  rzpnl_Bottom->setObjectName(QStringLiteral("rzpnl_Bottom"));
  // With the 218-pixel height this puts the 25-pixel strip at y 193, flush with the bottom edge.
  rzpnl_Bottom->setGeometry(0, height() - 25, width(), 25);
  rzpnl_Bottom->setStyleSheet(QStringLiteral("QFrame#rzpnl_Bottom { background: #92D788; border: none; }"));
  rzvrsnfsts2 = new QLabel(rzpnl_Bottom);
  rzvrsnfsts2->setObjectName(QStringLiteral("rzvrsnfsts2"));
  rzvrsnfsts2->setGeometry(328, 2, 165, 21);
  rzvrsnfsts2->setTextFormat(Qt::RichText);
  // The label is rich text so "当前版本：" can be green. Escaping keeps any markup in the version
  // string from being interpreted.
  rzvrsnfsts2->setText(QStringLiteral("<span style=\"color:#008000\">当前版本：</span>%1")
                           .arg(GetFileVersionText(GetAppExeName()).toHtmlEscaped()));

  tmr1 = new QTimer(this);
  tmr1->setObjectName(QStringLiteral("tmr1"));
  tmr1->setInterval(1000);
  connect(tmr1, &QTimer::timeout, this, &TFrmUpdate::tmr1Timer);
  // The timer runs from creation, even while the window is hidden; FormShow resets the count when
  // the window appears.
  tmr1->start();
}

void TFrmUpdate::FormShow() {
  FTime = 0;
  // Calling start on a running timer restarts its interval, so the first tick comes a full second
  // after the show.
  tmr1->start();
  // Qt paints every widget double-buffered already: nothing to switch on for the box.
}

void TFrmUpdate::tmr1Timer() {
  ++FTime;
  // There is no hours unit: 3600 seconds shows as "60分钟0秒".
  if (FTime < 60)
    lbl6->setText(QStringLiteral("%1秒").arg(FTime));
  else
    lbl6->setText(QStringLiteral("%1分钟%2秒").arg(FTime / 60).arg(FTime % 60));
}

bool TFrmUpdate::FormCloseQuery() {
  if (ShowMessageBox(QStringLiteral("确定退出更新程序吗？"), QString::fromUtf16(Mervolite::kUpdateCaption),
                     QMessageBox::Warning, QMessageBox::Ok | QMessageBox::Cancel, this) != QMessageBox::Ok)
    return false;
  // QPointer becomes null once the thread object is destroyed, so a worker that has already freed
  // itself is skipped.
  if (FUpdateThread) FUpdateThread->Stop();
  return true;
}

void TFrmUpdate::showEvent(QShowEvent* AEvent) {
  QWidget::showEvent(AEvent);
  // Spontaneous shows come from the window system, such as restoring a minimized window. Those
  // keep the window's place and the running count.
  if (!AEvent->spontaneous()) {
    CenterOverMainWindow();
    FormShow();
  }
}

void TFrmUpdate::closeEvent(QCloseEvent* AEvent) {
  // With the query switched off the close is accepted without a question; a widget without
  // WA_DeleteOnClose is only hidden.
  if (FCloseQueryEnabled && !FormCloseQuery()) {
    AEvent->ignore();
    return;
  }
  AEvent->accept();
}

void TFrmUpdate::CenterOverMainWindow() {
  // Hidden while the mini window is in use, the main window still has its place.
  QRect area;
  for (QWidget* w : QApplication::topLevelWidgets())
    if (w != this && w->objectName() == QStringLiteral("FrmMain")) area = w->frameGeometry();
  // Falls back to the available area of the window's screen. With neither, the window stays where
  // it is.
  if (area.isEmpty() && screen()) area = screen()->availableGeometry();
  if (area.isEmpty()) return;
  QRect frame = frameGeometry();
  // Centring the frame rather than the client area counts the title bar and borders.
  frame.moveCenter(area.center());
  move(frame.topLeft());
}
