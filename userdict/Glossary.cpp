/*
 * Indexes a UTF-8 glossary kept mapped in memory, where each line is either headword, tab, text,
 * or a CC-CEDICT line. The constructor scans the lines once, stores a TKey of offsets into the
 * file for every headword, then sorts the keys. Lookup binary-searches them, ForEachHeadword walks
 * them in order, and Entry rereads a line through its reference and turns it into HTML. No text is
 * copied until an entry is asked for.
 */
#include "Glossary.h"

#include <QFileInfo>
#include <algorithm>
#include <cstring>

namespace {

constexpr qint64 MaxWordBytes = 1024;
// Line lengths are stored as qint32 in each key, so longer lines are skipped.
constexpr qint64 MaxLineBytes = 0x7fffffff;

bool IsSpace(char AChar) { return AChar == ' ' || AChar == '\t'; }

// A CC-CEDICT line split into its parts; false when the line is not in that form.
struct TCedictLine {
  QByteArrayView Traditional, Simplified, Pinyin, Glosses;
};

// Example: "A B [x1] /g1/g2/ " gives Traditional A, Simplified B, Pinyin x1 and Glosses g1/g2,
// with the outer slashes and trailing spaces dropped. A line whose gloss part has only one slash
// is rejected.
bool ParseCedict(QByteArrayView ALine, TCedictLine& AResult) {
  const qsizetype space1 = ALine.indexOf(' ');
  if (space1 <= 0) return false;
  const qsizetype space2 = ALine.indexOf(' ', space1 + 1);
  if (space2 <= space1 + 1) return false;
  const qsizetype open = space2 + 1;
  if (open >= ALine.size() || ALine[open] != '[') return false;
  const qsizetype close = ALine.indexOf(']', open);
  if (close < 0) return false;
  qsizetype slash = close + 1;
  while (slash < ALine.size() && IsSpace(ALine[slash])) ++slash;
  if (slash >= ALine.size() || ALine[slash] != '/') return false;
  qsizetype end = ALine.size();
  while (end > slash + 1 && IsSpace(ALine[end - 1])) --end;
  if (ALine[end - 1] != '/' || end - 1 == slash) return false;
  AResult.Traditional = ALine.first(space1);
  AResult.Simplified = ALine.sliced(space1 + 1, space2 - space1 - 1);
  AResult.Pinyin = ALine.sliced(open + 1, close - open - 1);
  AResult.Glosses = ALine.sliced(slash + 1, end - 1 - slash - 1);
  return true;
}

// Strips spaces and tabs in front, and spaces, tabs and carriage returns at the end.
QByteArrayView TrimmedView(QByteArrayView AText) {
  while (!AText.isEmpty() && IsSpace(AText.front())) AText = AText.sliced(1);
  while (!AText.isEmpty() && (IsSpace(AText.back()) || AText.back() == '\r')) AText.chop(1);
  return AText;
}

}  // namespace

std::unique_ptr<TGlossary> TGlossary::Open(const QString& APath) {
  return std::make_unique<TGlossary>(TDictFile::Open(APath));
}

TGlossary::TGlossary(TDictFile AFile) : FFile(std::move(AFile)) {
  const QByteArrayView all = FFile.All();
  const char* base = all.data();
  // A leading UTF-8 byte-order mark is skipped.
  qint64 pos = all.startsWith("\xEF\xBB\xBF") ? 3 : 0;
  while (pos < all.size()) {
    qsizetype end = all.indexOf('\n', pos);
    if (end < 0) end = all.size();
    const qint64 lineStart = pos;
    QByteArrayView line = all.sliced(pos, end - pos);
    // pos moves past the newline; a last line without one ends at the file's end.
    pos = end + 1;
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty() || line.front() == '#' || line.size() > MaxLineBytes) continue;
    const auto addKey = [&](QByteArrayView AWord) {
      // A byte-order mark inside the file is where two files were joined; it is not part of
      // the headword (and a lookup could never match it).
      AWord = TrimmedView(AWord);
      while (AWord.startsWith("\xEF\xBB\xBF")) AWord = TrimmedView(AWord.sliced(3));
      if (AWord.isEmpty() || AWord.size() > MaxWordBytes) return false;
      // Stores positions, not text: the headword's offset and length and its line's start and
      // length, all measured in the mapped file.
      FKeys.push_back({AWord.data() - base, qint32(AWord.size()), qint32(line.size()), lineStart});
      return true;
    };
    const qsizetype tab = line.indexOf('\t');
    TCedictLine cedict;
    // A tab line is one entry and marks the file as not purely CC-CEDICT; a line matching neither
    // form is ignored.
    if (tab >= 0) {
      if (addKey(line.first(tab))) {
        ++FEntryCount;
        FAllCedict = false;
      }
    } else if (ParseCedict(line, cedict)) {
      const bool added = addKey(cedict.Traditional);
      // A CC-CEDICT line is indexed under both forms when they differ, but it counts as one entry.
      if (added && cedict.Simplified != cedict.Traditional) addKey(cedict.Simplified);
      if (added) ++FEntryCount;
    }
  }
  if (FKeys.empty()) FFile.Fail(QStringLiteral("没有可认的词条（每行应为“词头<Tab>解释”或 CC-CEDICT 格式）"));
  // Ties on the headword keep file order, so Lookup returns duplicates in the order they appear.
  std::sort(FKeys.begin(), FKeys.end(), [this](const TKey& A, const TKey& B) {
    const int c = Word(A).compare(Word(B));
    return c != 0 ? c < 0 : A.LineStart < B.LineStart;
  });
}

// For example, notes.txt gives notes.
QString TGlossary::Name() const { return QFileInfo(FFile.Name()).completeBaseName(); }

QString TGlossary::Format() const {
  return FAllCedict ? QStringLiteral("CC-CEDICT") : QStringLiteral("Glossary");
}

std::vector<TUserDictEntry> TGlossary::Lookup(const QString& AHeadword) {
  const QByteArray key = AHeadword.toUtf8();
  std::vector<TUserDictEntry> result;
  // lower_bound finds the first key not below the headword's UTF-8 bytes; the loop then takes
  // every equal key.
  auto it = std::lower_bound(FKeys.begin(), FKeys.end(), key,
                             [this](const TKey& A, const QByteArray& B) { return Word(A).compare(B) < 0; });
  for (; it != FKeys.end() && Word(*it) == QByteArrayView(key); ++it)
    result.push_back(Entry(QString::fromUtf8(Word(*it)), {it->LineStart, it->LineLength}));
  return result;
}

void TGlossary::ForEachHeadword(const THeadwordVisitor& AVisit) {
  for (const TKey& key : FKeys)
    if (!AVisit(QString::fromUtf8(Word(key)), {key.LineStart, key.LineLength})) return;
}

TUserDictEntry TGlossary::Entry(const QString& AHeadword, const TUserDictRef& ARef) {
  // The reference covers the whole line, so the tab or CC-CEDICT form is decided again here; text
  // after the tab is returned as HTML unchanged.
  const QByteArrayView line = TrimmedView(FFile.View(ARef.Offset, ARef.Size));
  const qsizetype tab = line.indexOf('\t');
  if (tab >= 0) return {AHeadword, QString::fromUtf8(TrimmedView(line.sliced(tab + 1)))};
  TCedictLine cedict;
  if (!ParseCedict(line, cedict)) FFile.Fail(QStringLiteral("词条位置不对"));
  // A CC-CEDICT line becomes a pinyin span and an ordered list of its non-empty glosses, all
  // HTML-escaped.
  QString html = QStringLiteral("<div class=\"cedict\"><span class=\"pinyin\">%1</span><ol>")
                     .arg(QString::fromUtf8(cedict.Pinyin).toHtmlEscaped());
  for (const QByteArray& gloss : cedict.Glosses.toByteArray().split('/'))
    if (!gloss.trimmed().isEmpty())
      html += QStringLiteral("<li>%1</li>").arg(QString::fromUtf8(gloss.trimmed()).toHtmlEscaped());
  html += QLatin1String("</ol></div>");
  return {AHeadword, html};
}
