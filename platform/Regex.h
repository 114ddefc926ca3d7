#pragma once
// Perl-compatible regular expressions (PCRE2, 8-bit) on UTF-8 text.
//
// A TRegex owns one compiled pattern. Patterns run in UTF mode without Unicode properties, so
// \w, \d and \s stay ASCII classes. Replacement is always literal: the caller builds each
// replacement from plain text and the captured groups, so nothing in a replacement (`$`, `\1`,
// `&`) is ever read as syntax.
//
// Not thread-safe per object (match data is made per call, so concurrent const calls are
// fine); no Qt object is involved. Failures (a pattern that does not compile, a match error
// such as hitting the match limit) raise EMervoliteError with PCRE2's message.

#include <QByteArray>
#include <QString>
#include <functional>
#include <memory>

// PCRE2's compiled pattern type, opaque here so pcre2.h stays in the .cpp.
struct pcre2_real_code_8;

// The captured groups of one match, valid only during the replacement callback.
class TRegexMatch {
 public:
  TRegexMatch(const QByteArray& ASubject, const size_t* AOffsets, int AGroupCount)
      : FSubject(ASubject), FOffsets(AOffsets), FGroupCount(AGroupCount) {}
  // Bytes of group AIndex (0 is the whole match); empty for a group that did not take part
  // or does not exist.
  QByteArray Group(int AIndex) const;
  int GroupCount() const { return FGroupCount; }

 private:
  const QByteArray& FSubject;
  const size_t* FOffsets;
  int FGroupCount;
};

class TRegex {
 public:
  enum TOption {
    roNone = 0,
    roCaseless = 1,
    roMultiline = 2,
    roDotAll = 4,
  };

  // Compiles APattern (given as text, compiled as UTF-8). Throws EMervoliteError.
  explicit TRegex(const QString& APattern, int AOptions = roNone);
  ~TRegex();
  TRegex(const TRegex&) = delete;
  TRegex& operator=(const TRegex&) = delete;

  const QString& Pattern() const { return FPattern; }

  // Replaces every non-empty match, left to right, each search starting where the previous
  // match ended, by what ABuild returns for it. ASubject must be valid UTF-8.
  QByteArray ReplaceAll(const QByteArray& ASubject,
                        const std::function<QByteArray(const TRegexMatch&)>& ABuild) const;
  // Same, with one fixed literal replacement for every match.
  QByteArray ReplaceAll(const QByteArray& ASubject, const QByteArray& ALiteral) const;

  // True when APattern matches somewhere in ASubject (a non-empty match).
  bool Contains(const QByteArray& ASubject) const;

 private:
  struct TCodeDeleter {
    void operator()(pcre2_real_code_8* ACode) const noexcept;
  };
  QString FPattern;
  std::unique_ptr<pcre2_real_code_8, TCodeDeleter> FCode;
};
