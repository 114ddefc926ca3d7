#pragma once
// A blocking HTTP client with the program's fixed request settings: its own in-memory cookie
// store, redirects followed, a 30 s read timeout (the transfer is abandoned when no byte
// arrives for 30 s), and the Accept, Accept-Language, Content-Type and User-Agent headers
// every request of the program sends.
//
// Every request is bounded: an overall deadline (30 s unless set otherwise, so a server that
// drips a byte now and then cannot hold the caller) and a cap on the body kept (counted after
// decompression, so an endless or inflating body cannot exhaust memory). A long download sets
// its own deadline.
//
// Ownership and threads: each client owns one libcurl easy handle. A client is used by one
// thread at a time; only Abort() may be called from any other thread.

#include <QByteArray>
#include <QString>
#include <atomic>
#include <functional>
#include <memory>

#include "Errors.h"

// A failed HTTP request: no connection, a timeout, a failed redirect, an abort, or an answer
// with a status of 400 or more. Status() is the HTTP status when one was received, else 0.
class EHttpError : public EMervoliteError {
 public:
  EHttpError(const QString& AMessage, long AStatus) : EMervoliteError(AMessage), FStatus(AStatus) {}
  long Status() const noexcept { return FStatus; }

 private:
  long FStatus;
};

class THttpClient {
 public:
  // Bytes received so far and the expected total (0 when the server did not say). Runs on the
  // thread that called Get().
  using TProgressHandler = std::function<void(qint64 ADone, qint64 ATotal)>;

  // Throws EMervoliteError when libcurl cannot create a handle.
  THttpClient();
  ~THttpClient();
  THttpClient(const THttpClient&) = delete;
  THttpClient& operator=(const THttpClient&) = delete;

  // GETs `AUrl` (a complete address; characters outside ASCII are sent as UTF-8 percent
  // escapes) and returns the body of the final answer after redirects. Blocks until done.
  // Throws EHttpError on any failure.
  QByteArray Get(const QString& AUrl);

  // Asks for gzip/deflate bodies and inflates them (off by default).
  void SetDecompress(bool AOn);
  // Called as the body arrives; an empty handler switches reporting off. An exception it
  // throws ends the transfer and comes back from Get() as an EHttpError.
  void SetProgressHandler(TProgressHandler AHandler);
  // The Content-Length the last answer of the last Get() announced (for a compressed body, the
  // compressed length); -1 when it announced none.
  qint64 ContentLength() const;

  // Overall time limit of one Get(), redirects included; 0 means none.
  void SetDeadline(int AMilliseconds);
  int Deadline() const;
  // Largest body (after decompression) a Get() accepts; a longer answer (or one announcing a
  // longer length) fails. 0 means no limit.
  void SetMaxBodySize(qint64 ABytes);
  qint64 MaxBodySize() const;

  // Limits a new client starts with.
  static constexpr int kDefaultDeadlineMs = 30000;
  static constexpr qint64 kDefaultMaxBodySize = qint64(64) << 20;
  // Tests shorten the deadline of clients made later (0 restores the default).
  static void SetDefaultDeadlineForTesting(int AMilliseconds);

  // Makes the running Get() fail at once, and every later one until ClearAbort(). Thread-safe.
  void Abort() noexcept;
  void ClearAbort() noexcept;
  bool Aborted() const noexcept;

  // The address of the last answer (after redirects) of the last Get().
  QString EffectiveUrl() const;

  // The fixed header values.
  static const char* const kAccept;
  static const char* const kAcceptLanguage;
  static const char* const kContentType;
  static const char* const kUserAgent;

 private:
  struct TImpl;
  std::unique_ptr<TImpl> FImpl;
};
