/*
 * Implements the shared parts of the user-dictionary interface: an error that puts the file name
 * into a Chinese message, the accepted extensions, the choice of StarDict, MDict or glossary
 * reader from the path's lower-cased last suffix, and plain text turned into HTML.
 */
#include "UserDict.h"

#include <QFileInfo>

#include "Glossary.h"
#include "MDict.h"
#include "StarDict.h"

EUserDictError::EUserDictError(const QString& AFile, const QString& AProblem)
    : EMervoliteError(QStringLiteral("词典文件“%1”无法使用：%2").arg(AFile, AProblem)), FFile(AFile) {}

QStringList UserDictExtensions() {
  return {QStringLiteral(".ifo"), QStringLiteral(".mdx"), QStringLiteral(".txt"), QStringLiteral(".tab"),
          QStringLiteral(".u8")};
}

std::unique_ptr<IUserDict> OpenUserDict(const QString& APath) {
  // Lower-casing lets "Words.MDX" open like "words.mdx".
  const QString suffix = QFileInfo(APath).suffix().toLower();
  if (suffix == QLatin1String("ifo")) return TStarDict::Open(APath);
  if (suffix == QLatin1String("mdx")) return TMDict::Open(APath);
  if (suffix == QLatin1String("txt") || suffix == QLatin1String("tab") || suffix == QLatin1String("u8"))
    return TGlossary::Open(APath);
  throw EUserDictError(QFileInfo(APath).fileName(), QStringLiteral("不是认得的词典格式"));
}

QString PlainTextToHtml(const QString& AText) {
  QString html = AText.toHtmlEscaped();
  // CRLF is folded first so that a Windows line break becomes one <br> and no stray carriage
  // return is left behind.
  html.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  html.replace(QLatin1Char('\n'), QLatin1String("<br>"));
  return html;
}
