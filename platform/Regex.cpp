/*
 * Wraps PCRE2's 8-bit API. The constructor compiles the pattern once into FCode, and each search
 * call creates its own match data from that code and frees it on return, so nothing mutable is
 * shared between calls. ReplaceAll walks the subject left to right. For each match it builds a
 * TRegexMatch view over the offset vector, lets the caller's callback produce the replacement, and
 * copies the untouched bytes between matches. Any negative PCRE2 code other than no-match becomes
 * an EMervoliteError carrying PCRE2's own message text.
 */
#include "Regex.h"

// Must be defined before pcre2.h is included; the width 8 maps the generic names to the _8
// functions and to pcre2_real_code_8, the type the header forward-declares.
#define PCRE2_CODE_UNIT_WIDTH 8
#include <pcre2.h>

#include "Errors.h"

namespace {

QString ErrorText(int ACode) {
  PCRE2_UCHAR buffer[256];
  // Returns the message length, or a negative value for an unknown code or too small a buffer; in
  // that case the bare number is reported instead.
  const int n = pcre2_get_error_message(ACode, buffer, sizeof buffer);
  if (n < 0) return QStringLiteral("PCRE2 error %1").arg(ACode);
  return QString::fromUtf8(reinterpret_cast<const char*>(buffer), n);
}

struct TMatchDataDeleter {
  void operator()(pcre2_match_data* AData) const noexcept { pcre2_match_data_free(AData); }
};

}  // namespace

QByteArray TRegexMatch::Group(int AIndex) const {
  // Offsets come in start/end pairs, so group i sits at 2i and 2i+1. For "(a)(b)?" on "a", group 1
  // is 0..1 and yields "a", while group 2 holds PCRE2_UNSET and yields empty.
  if (AIndex < 0 || AIndex >= FGroupCount) return {};
  const size_t start = FOffsets[2 * AIndex];
  const size_t end = FOffsets[2 * AIndex + 1];
  if (start == PCRE2_UNSET || end < start) return {};
  return FSubject.mid(static_cast<qsizetype>(start), static_cast<qsizetype>(end - start));
}

void TRegex::TCodeDeleter::operator()(pcre2_real_code_8* ACode) const noexcept {
  pcre2_code_free(ACode);
}

TRegex::TRegex(const QString& APattern, int AOptions) : FPattern(APattern) {
  uint32_t options = PCRE2_UTF;  // no PCRE2_UCP: \w and friends stay ASCII
  if (AOptions & roCaseless) options |= PCRE2_CASELESS;
  if (AOptions & roMultiline) options |= PCRE2_MULTILINE;
  if (AOptions & roDotAll) options |= PCRE2_DOTALL;
  const QByteArray pattern = APattern.toUtf8();
  int error = 0;
  PCRE2_SIZE errorOffset = 0;
  FCode.reset(pcre2_compile(reinterpret_cast<PCRE2_SPTR>(pattern.constData()),
                            static_cast<PCRE2_SIZE>(pattern.size()), options, &error,
                            &errorOffset, nullptr));
  // errorOffset counts UTF-8 bytes of the compiled pattern, not QString characters, so it can
  // differ from a position in APattern when the pattern holds non-ASCII text.
  if (!FCode)
    throw EMervoliteError(QStringLiteral("Invalid regular expression at offset %1: %2")
                              .arg(errorOffset)
                              .arg(ErrorText(error)));
}

TRegex::~TRegex() = default;

QByteArray TRegex::ReplaceAll(const QByteArray& ASubject,
                              const std::function<QByteArray(const TRegexMatch&)>& ABuild) const {
  // Match data sized from the pattern has one offset pair per capture group plus one for the whole
  // match.
  std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(FCode.get(), nullptr));
  if (!data) throw EMervoliteError(QStringLiteral("Out of memory for regular expression match"));

  const auto* subject = reinterpret_cast<PCRE2_SPTR>(ASubject.constData());
  const auto length = static_cast<PCRE2_SIZE>(ASubject.size());
  QByteArray result;
  PCRE2_SIZE copied = 0;  // subject bytes already in the result
  PCRE2_SIZE start = 0;
  // The subject is checked for valid UTF-8 once, on the first search.
  uint32_t options = PCRE2_NOTEMPTY;
  bool matchedAny = false;
  while (start <= length) {
    const int rc = pcre2_match(FCode.get(), subject, length, start, options, data.get(), nullptr);
    if (rc == PCRE2_ERROR_NOMATCH) break;
    if (rc < 0) throw EMervoliteError(ErrorText(rc));
    // Set only after a successful search, so the first search still validates the whole subject.
    options |= PCRE2_NO_UTF_CHECK;
    const PCRE2_SIZE* ovector = pcre2_get_ovector_pointer(data.get());
    const int groups = static_cast<int>(pcre2_get_ovector_count(data.get()));
    const TRegexMatch match(ASubject, ovector, groups);
    if (!matchedAny) result.reserve(ASubject.size());
    matchedAny = true;
    // Worked example: subject "a1b22", pattern \d+, callback "#". The first match is 1..2, giving
    // "a#" with copied=2. The second is 3..5, giving "a#b#" with copied=5. The tail is empty, so
    // the result is "a#b#".
    result.append(ASubject.constData() + copied, static_cast<qsizetype>(ovector[0] - copied));
    result.append(ABuild(match));
    copied = ovector[1];
    start = ovector[1];  // never empty (NOTEMPTY), so the search always moves on
  }
  // Nothing matched: the input array is returned as is, without building a copy.
  if (!matchedAny) return ASubject;
  result.append(ASubject.constData() + copied, static_cast<qsizetype>(length - copied));
  return result;
}

QByteArray TRegex::ReplaceAll(const QByteArray& ASubject, const QByteArray& ALiteral) const {
  // Capturing by reference holds because the callback only runs during this call.
  return ReplaceAll(ASubject, [&ALiteral](const TRegexMatch&) { return ALiteral; });
}

bool TRegex::Contains(const QByteArray& ASubject) const {
  std::unique_ptr<pcre2_match_data, TMatchDataDeleter> data(
      pcre2_match_data_create_from_pattern(FCode.get(), nullptr));
  if (!data) throw EMervoliteError(QStringLiteral("Out of memory for regular expression match"));
  // With PCRE2_NOTEMPTY, a pattern that can only match the empty string reports false. For example
  // "x*" on "abc" finds no non-empty match, so the result is false.
  const int rc = pcre2_match(FCode.get(), reinterpret_cast<PCRE2_SPTR>(ASubject.constData()),
                             static_cast<PCRE2_SIZE>(ASubject.size()), 0, PCRE2_NOTEMPTY,
                             data.get(), nullptr);
  if (rc == PCRE2_ERROR_NOMATCH) return false;
  if (rc < 0) throw EMervoliteError(ErrorText(rc));
  return true;
}
