/*
 * Wraps one libcurl easy handle. The constructor fixes the headers, timeouts, protocols and
 * callbacks, and each Get() resets the per-request state in TImpl and runs the transfer. Get()
 * then turns the outcome into a body or an EHttpError. The Write and XferInfo callbacks share
 * TImpl with Get(): they append the body, enforce the size cap, watch AbortFlag and record
 * failures, which Get() reads after curl_easy_perform returns.
 */
#include "HttpClient.h"

#include <curl/curl.h>

#include <QUrl>
#include <mutex>
#include <utility>

const char* const THttpClient::kAccept =
    "image/gif, image/x-xbitmap, image/jpeg, image/pjpeg, application/x-shockwave-flash, */*";
const char* const THttpClient::kAcceptLanguage = "zh-cn";
const char* const THttpClient::kContentType = "application/x-www-form-urlencoded";
const char* const THttpClient::kUserAgent =
    "Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1; Maxthon; .NET CLR 1.1.4322)";

namespace {

// libcurl's global state must be set up once, before the first handle, and never torn down
// while a handle may still exist; the process end releases it.
void EnsureCurlGlobal() {
  static std::once_flag once;
  // call_once keeps first constructions on several threads from running curl_global_init more than
  // once.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct TCurlDeleter {
  void operator()(CURL* AHandle) const noexcept { curl_easy_cleanup(AHandle); }
};
struct TSlistDeleter {
  void operator()(curl_slist* AList) const noexcept { curl_slist_free_all(AList); }
};

// The connection limit of the desktop platform this program first ran on; libcurl's own
// default (300 s) would hold the window far longer than users are used to.
constexpr long kConnectTimeoutSeconds = 21;
// "Read timeout 30000 ms": give up when no byte has arrived for 30 s.
constexpr long kReadTimeoutSeconds = 30;
constexpr long kMaxRedirects = 15;

// Read once by each TImpl's initializer, so SetDefaultDeadlineForTesting affects only clients
// built afterwards.
std::atomic<int> GDefaultDeadlineMs{THttpClient::kDefaultDeadlineMs};

}  // namespace

// The callbacks run inside libcurl's C frames: nothing may unwind through them. Whatever goes
// wrong is kept in Failure and reported by Get() once curl has returned.
struct THttpClient::TImpl {
  std::unique_ptr<CURL, TCurlDeleter> Handle;
  std::unique_ptr<curl_slist, TSlistDeleter> Headers;
  std::atomic<bool> AbortFlag{false};
  TProgressHandler Progress;
  QByteArray Body;
  QString EffectiveUrl;
  QString Failure;
  int DeadlineMs = GDefaultDeadlineMs.load();
  qint64 MaxBody = kDefaultMaxBodySize;  // 0: no limit
  bool TooLarge = false;
  qint64 ContentLength = -1;

  static size_t Write(char* AData, size_t ASize, size_t ACount, void* AUser) noexcept {
    auto* self = static_cast<TImpl*>(AUser);
    try {
      if (self->AbortFlag.load()) return 0;  // makes curl fail with CURLE_WRITE_ERROR
      const size_t n = ASize * ACount;
      // Compared as remaining room, not as a sum: with the 67108864-byte default cap and 67108000
      // bytes kept, a 1000-byte chunk exceeds the 864 left and is refused.
      if (self->MaxBody > 0 && static_cast<qint64>(n) > self->MaxBody - self->Body.size()) {
        self->TooLarge = true;
        // Returning fewer bytes than offered ends the transfer with a write error; TooLarge tells
        // Get() the real cause.
        return 0;
      }
      self->Body.append(AData, static_cast<qsizetype>(n));
      return n;
    } catch (const std::exception& e) {
      // Reached when appending throws, for example when memory runs out; Get() raises the stored
      // message.
      self->Failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
      self->Failure = QStringLiteral("The answer could not be stored");
    }
    return 0;
  }

  static int XferInfo(void* AUser, curl_off_t ATotal, curl_off_t ANow, curl_off_t, curl_off_t) noexcept {
    auto* self = static_cast<TImpl*>(AUser);
    try {
      if (self->AbortFlag.load()) return 1;
      if (self->Progress) self->Progress(static_cast<qint64>(ANow), static_cast<qint64>(ATotal));
      return 0;
    } catch (const EMervoliteError& e) {
      self->Failure = e.Message();
    } catch (const std::exception& e) {
      self->Failure = QString::fromLocal8Bit(e.what());
    } catch (...) {
      self->Failure = QStringLiteral("The transfer was stopped");
    }
    // Reached only after the progress handler threw; a nonzero return makes curl abort, and Get()
    // raises the stored message.
    return 1;
  }
};

THttpClient::THttpClient() : FImpl(std::make_unique<TImpl>()) {
  EnsureCurlGlobal();
  FImpl->Handle.reset(curl_easy_init());
  if (!FImpl->Handle) throw EMervoliteError(QStringLiteral("Cannot create an HTTP client"));
  CURL* h = FImpl->Handle.get();

  curl_slist* list = nullptr;
  for (const QByteArray& line : {QByteArray("Accept: ") + kAccept,
                                 QByteArray("Accept-Language: ") + kAcceptLanguage,
                                 QByteArray("Content-Type: ") + kContentType}) {
    curl_slist* next = curl_slist_append(list, line.constData());
    // curl_slist_append returns null on failure and leaves the old list intact, so the partial
    // list is freed before throwing.
    if (!next) {
      curl_slist_free_all(list);
      throw EMervoliteError(QStringLiteral("Cannot create an HTTP client"));
    }
    list = next;
  }
  FImpl->Headers.reset(list);

  curl_easy_setopt(h, CURLOPT_HTTPHEADER, FImpl->Headers.get());
  curl_easy_setopt(h, CURLOPT_USERAGENT, kUserAgent);
  curl_easy_setopt(h, CURLOPT_COOKIEFILE, "");  // in-memory cookie engine, this handle only
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  // Keep talking HTTP/1.1 whatever version a server answers with.
  curl_easy_setopt(h, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_1));
  curl_easy_setopt(h, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
  // Together with LOW_SPEED_TIME this is the read timeout: under 1 byte per second over 30 seconds
  // ends the transfer.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, kReadTimeoutSeconds);
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);  // safe on worker threads
  // The first address and every redirect target are held to http and https, so a redirect cannot
  // switch to another scheme.
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &TImpl::Write);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, FImpl.get());
  // The progress callback also runs while nothing arrives, which is what lets Abort() end a
  // stalled transfer promptly.
  curl_easy_setopt(h, CURLOPT_XFERINFOFUNCTION, &TImpl::XferInfo);
  curl_easy_setopt(h, CURLOPT_XFERINFODATA, FImpl.get());
  curl_easy_setopt(h, CURLOPT_NOPROGRESS, 0L);
}

THttpClient::~THttpClient() = default;

QByteArray THttpClient::Get(const QString& AUrl) {
  CURL* h = FImpl->Handle.get();
  // Once aborted, every Get() fails before any network work, with status 0, until ClearAbort().
  if (FImpl->AbortFlag.load()) throw EHttpError(QStringLiteral("The request was aborted"), 0);

  // TolerantMode accepts unescaped input, and toEncoded percent-encodes characters outside ASCII
  // as UTF-8.
  const QByteArray url = QUrl(AUrl, QUrl::TolerantMode).toEncoded();
  FImpl->Body.clear();
  FImpl->EffectiveUrl.clear();
  FImpl->Failure.clear();
  FImpl->TooLarge = false;
  FImpl->ContentLength = -1;
  // The cap also goes to curl, which refuses an answer announcing a longer length; 0 means no
  // limit to both.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(FImpl->MaxBody));
  curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(FImpl->DeadlineMs));
  curl_easy_setopt(h, CURLOPT_URL, url.constData());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);

  char error[CURL_ERROR_SIZE] = {};
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, error);
  const CURLcode rc = curl_easy_perform(h);
  // The buffer lives on this stack frame, so curl's pointer to it is withdrawn right after the
  // transfer.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, nullptr);

  long status = 0;
  curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &status);
  char* effective = nullptr;
  if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
    FImpl->EffectiveUrl = QString::fromUtf8(effective);
  curl_off_t length = -1;
  if (curl_easy_getinfo(h, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) == CURLE_OK)
    FImpl->ContentLength = static_cast<qint64>(length);

  // An abort wins over a size overflow, which wins over curl's own error; only a completed
  // transfer is judged by its HTTP status.
  if (FImpl->AbortFlag.load()) {
    FImpl->Body.clear();
    throw EHttpError(QStringLiteral("The request was aborted"), status);
  }
  if (FImpl->TooLarge || rc == CURLE_FILESIZE_EXCEEDED) {
    FImpl->Body.clear();
    throw EHttpError(QStringLiteral("The answer is longer than %1 bytes").arg(FImpl->MaxBody), status);
  }
  if (rc != CURLE_OK) {
    FImpl->Body.clear();
    // A callback's message names the real cause, where curl would report only a write or callback
    // abort; curl's error buffer comes next, then its generic text.
    if (!FImpl->Failure.isEmpty()) throw EHttpError(FImpl->Failure, status);
    const QString message = QString::fromUtf8(error[0] ? error : curl_easy_strerror(rc));
    throw EHttpError(message, status);
  }
  // curl succeeds on any completed answer, so error statuses become exceptions here: a 404 gives
  // "HTTP/1.1 404".
  if (status >= 400) {
    FImpl->Body.clear();
    throw EHttpError(QStringLiteral("HTTP/1.1 %1").arg(status), status);
  }
  // std::exchange hands the body out and leaves the stored buffer empty.
  return std::exchange(FImpl->Body, QByteArray());
}

void THttpClient::SetDecompress(bool AOn) {
  // nullptr switches decoding off; the listed codings are the ones a server may pick.
  curl_easy_setopt(FImpl->Handle.get(), CURLOPT_ACCEPT_ENCODING, AOn ? "gzip, deflate" : nullptr);
}

void THttpClient::SetProgressHandler(TProgressHandler AHandler) {
  FImpl->Progress = std::move(AHandler);
}

// Negative values clamp to 0, which disables the limit; SetMaxBodySize does the same.
void THttpClient::SetDeadline(int AMilliseconds) { FImpl->DeadlineMs = qMax(0, AMilliseconds); }
int THttpClient::Deadline() const { return FImpl->DeadlineMs; }
void THttpClient::SetMaxBodySize(qint64 ABytes) { FImpl->MaxBody = qMax<qint64>(0, ABytes); }
qint64 THttpClient::MaxBodySize() const { return FImpl->MaxBody; }
qint64 THttpClient::ContentLength() const { return FImpl->ContentLength; }

void THttpClient::SetDefaultDeadlineForTesting(int AMilliseconds) {
  GDefaultDeadlineMs.store(AMilliseconds > 0 ? AMilliseconds : kDefaultDeadlineMs);
}

// Only stores the flag; the running transfer ends when a callback next reads it.
void THttpClient::Abort() noexcept { FImpl->AbortFlag.store(true); }
void THttpClient::ClearAbort() noexcept { FImpl->AbortFlag.store(false); }
bool THttpClient::Aborted() const noexcept { return FImpl->AbortFlag.load(); }

QString THttpClient::EffectiveUrl() const { return FImpl->EffectiveUrl; }
