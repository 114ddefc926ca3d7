#pragma once
// The reader's own dictionary files (StarDict, MDict, plain glossaries) behind one small
// interface. Each format is a reader class in its own file; OpenUserDict picks one by the
// file's name.
//
// Everything read from these files is untrusted: sizes are checked against the file and
// against fixed caps before anything is allocated, and entry HTML is returned as the file
// has it (the page that shows it must sanitise or isolate it).
//
// A file that cannot be read, is damaged or is not what its name says raises one
// EUserDictError naming the file. A headword the dictionary does not have is an empty list.
//
// Thread-safety: a reader object is used by one thread at a time; distinct objects on the
// same files may be used by different threads.

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "Errors.h"

// A damaged, truncated or unsupported dictionary file. The message is Chinese, for the user,
// and names the file.
class EUserDictError : public EMervoliteError {
 public:
  EUserDictError(const QString& AFile, const QString& AProblem);
  const QString& File() const noexcept { return FFile; }

 private:
  QString FFile;
};

// Where an entry's text lies inside its dictionary, as the reader defines it (for example
// an offset and a size in the .dict file). An index stores it next to the headword so a
// later lookup reads the entry without searching.
struct TUserDictRef {
  qint64 Offset = 0;
  qint64 Size = 0;
  friend bool operator==(const TUserDictRef&, const TUserDictRef&) = default;
};

// One entry: the headword as the file writes it and its text as HTML (plain-text entries
// are escaped and their line breaks kept).
struct TUserDictEntry {
  QString Headword;
  QString Html;
};

class IUserDict {
 public:
  virtual ~IUserDict() = default;

  // The dictionary's own title (the file name when it has none) and its format's name.
  virtual QString Name() const = 0;
  virtual QString Format() const = 0;
  // Headwords as the file counts them (synonyms not included).
  virtual qint64 HeadwordCount() const = 0;
  // The dictionary's stylesheet text, for the page that shows its entries; often empty.
  virtual QString StyleSheet() const { return {}; }

  // Every entry whose headword is exactly AHeadword (synonyms lead to their entries). Throws EUserDictError
  // when the part of the file it needs is damaged.
  virtual std::vector<TUserDictEntry> Lookup(const QString& AHeadword) = 0;

  // Calls AVisit for every headword (and every synonym, with its target's reference) in file
  // order, for indexing. AVisit returns false to stop. Throws EUserDictError.
  using THeadwordVisitor = std::function<bool(const QString& AHeadword, const TUserDictRef& ARef)>;
  virtual void ForEachHeadword(const THeadwordVisitor& AVisit) = 0;
  // The entry at a reference that ForEachHeadword gave. Throws EUserDictError when the
  // reference does not fit the file.
  virtual TUserDictEntry Entry(const QString& AHeadword, const TUserDictRef& ARef) = 0;

  // A resource (image, stylesheet, sound) by the name the entries use; empty when the
  // dictionary has none of that name. Formats without resources return empty.
  virtual QByteArray Resource(const QString& AName) {
    (void)AName;
    return {};
  }
};

// Opens a dictionary by its main file: *.ifo (StarDict), *.mdx (MDict, with the .mdd of the
// same name beside it when there is one), *.txt / *.tab / *.u8 (glossary; CC-CEDICT lines are
// recognised inside). Throws EUserDictError when the file cannot be opened or its format is
// not one of these.
std::unique_ptr<IUserDict> OpenUserDict(const QString& APath);

// The file name extensions OpenUserDict takes, lower case with the dot ("*.ifo" style for
// file dialogs comes from these).
QStringList UserDictExtensions();

// Plain text as HTML: escaped, line breaks as <br>.
QString PlainTextToHtml(const QString& AText);
