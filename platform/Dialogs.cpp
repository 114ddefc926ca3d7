#include "Dialogs.h"

#include <QStringList>
#include <cstdio>

namespace {

TMessageBoxAnswerer& Answerer() {
  static TMessageBoxAnswerer answerer;
  return answerer;
}

struct TButtonName {
  QMessageBox::StandardButton Button;
  const char* Name;
};

// Standard buttons in the order a box lays them out and the auto-answer prefers them.
constexpr TButtonName kButtonOrder[] = {
    {QMessageBox::Ok, "Ok"},          {QMessageBox::Yes, "Yes"},
    {QMessageBox::YesToAll, "YesToAll"}, {QMessageBox::Save, "Save"},
    {QMessageBox::SaveAll, "SaveAll"}, {QMessageBox::Open, "Open"},
    {QMessageBox::Retry, "Retry"},    {QMessageBox::Ignore, "Ignore"},
    {QMessageBox::Apply, "Apply"},    {QMessageBox::Reset, "Reset"},
    {QMessageBox::RestoreDefaults, "RestoreDefaults"}, {QMessageBox::Help, "Help"},
    {QMessageBox::Discard, "Discard"}, {QMessageBox::No, "No"},
    {QMessageBox::NoToAll, "NoToAll"}, {QMessageBox::Abort, "Abort"},
    {QMessageBox::Close, "Close"},    {QMessageBox::Cancel, "Cancel"},
};

QStringList ButtonNames(QMessageBox::StandardButtons AButtons) {
  QStringList names;
  for (const TButtonName& b : kButtonOrder)
    if (AButtons.testFlag(b.Button)) names << QString::fromLatin1(b.Name);
  return names;
}

QMessageBox::StandardButton AutoAnswer(const TMessageBoxInfo& AInfo, const QString& AWanted) {
  const QString line = QStringLiteral("mervolite-test-messagebox: icon=%1 buttons=%2 caption=%3 text=%4\n")
                           .arg(MessageBoxIconName(AInfo.Icon),
                                ButtonNames(AInfo.Buttons).join(u'|'), AInfo.Caption, AInfo.Text);
  std::fputs(line.toUtf8().constData(), stderr);
  std::fflush(stderr);
  for (const TButtonName& b : kButtonOrder)
    if (AInfo.Buttons.testFlag(b.Button) &&
        QString::fromLatin1(b.Name).compare(AWanted, Qt::CaseInsensitive) == 0)
      return b.Button;
  for (const TButtonName& b : kButtonOrder)
    if (AInfo.Buttons.testFlag(b.Button)) return b.Button;
  return QMessageBox::NoButton;
}

}  // namespace

QString MessageBoxIconName(QMessageBox::Icon AIcon) {
  switch (AIcon) {
    case QMessageBox::NoIcon: return QStringLiteral("none");
    case QMessageBox::Information: return QStringLiteral("information");
    case QMessageBox::Warning: return QStringLiteral("warning");
    case QMessageBox::Critical: return QStringLiteral("error");
    case QMessageBox::Question: return QStringLiteral("question");
  }
  return QStringLiteral("none");
}

QString MessageBoxButtonName(QMessageBox::StandardButton AButton) {
  for (const TButtonName& b : kButtonOrder)
    if (b.Button == AButton) return QString::fromLatin1(b.Name);
  return QString();
}

QMessageBox::StandardButton ShowMessageBox(const QString& AText, const QString& ACaption,
                                           QMessageBox::Icon AIcon,
                                           QMessageBox::StandardButtons AButtons,
                                           QWidget* AParent) {
  if (Answerer()) return Answerer()(TMessageBoxInfo{ACaption, AText, AIcon, AButtons});
  QMessageBox box(AIcon, ACaption, AText, AButtons, AParent);
  const int result = box.exec();
  return static_cast<QMessageBox::StandardButton>(result);
}

void SetMessageBoxAnswererForTesting(TMessageBoxAnswerer AAnswerer) {
  Answerer() = std::move(AAnswerer);
}

void InstallAutoAnswerFromEnvironment() {
  if (!qEnvironmentVariableIsSet("MERVOLITE_TEST_AUTOANSWER")) return;
  const QString wanted = qEnvironmentVariable("MERVOLITE_TEST_AUTOANSWER");
  SetMessageBoxAnswererForTesting(
      [wanted](const TMessageBoxInfo& AInfo) { return AutoAnswer(AInfo, wanted); });
}
