/*
 * Runs the embedded HTTP server on libmicrohttpd and ties its callbacks to one handler. Start
 * turns the numeric address into a socket address and starts a daemon whose callbacks share one
 * TImpl as closure. The URI callback creates a TExchange per request. The request callback fills
 * that exchange, builds a TServerRequest through ParseTarget and Answer, and queues either a
 * memory body or a file descriptor. The completion callback writes the log line and deletes the
 * exchange. The callbacks only read TImpl, and Stop, also run by the destructor, ends the daemon
 * before TImpl is destroyed.
 */
#include "HttpServer.h"

#include <arpa/inet.h>
#include <microhttpd.h>
#include <netinet/in.h>
#include <unistd.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>

#include "Errors.h"

namespace {

// One request, from its first line to the end of its answer.
struct TExchange {
  // Filled by the URI callback before the method is known; ParseTarget decodes it later, while the
  // log prints it undecoded.
  QByteArray Target;  // raw request target, as sent
  QByteArray Method;
  QString Client;
  QElapsedTimer Clock;
  // Set by the first request callback, so that the next call for this request goes on to answer
  // it.
  bool HeadersSeen = false;
  int Status = 0;  // 0: refused by the HTTP layer before the handler saw it
  // Body length queued for sending (0 for HEAD), logged as is even when the transfer was cut
  // short.
  qint64 Bytes = 0;
  std::shared_ptr<TServerFile> File;  // the file being sent, kept until the exchange ends
};

// Value of one hex digit in either case, or -1, which PercentDecode takes as "not an escape".
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Peer address as text for the log and TServerRequest::ClientAddress. It is "-" when the library
// gives no address, and empty for a family other than IPv4 or IPv6, because the buffer stays
// zeroed.
QString ClientAddress(MHD_Connection* AConnection) {
  const MHD_ConnectionInfo* info = MHD_get_connection_info(AConnection, MHD_CONNECTION_INFO_CLIENT_ADDRESS);
  if (!info || !info->client_addr) return QStringLiteral("-");
  char text[INET6_ADDRSTRLEN] = {};
  const sockaddr* addr = info->client_addr;
  if (addr->sa_family == AF_INET)
    inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(addr)->sin_addr, text, sizeof text);
  else if (addr->sa_family == AF_INET6)
    inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(addr)->sin6_addr, text, sizeof text);
  return QString::fromLatin1(text);
}

// Iterator callback for MHD_get_connection_values. It appends each header with its name lowered,
// so TServerRequest::Header can match exact lower-case names, and it turns a null value into an
// empty one. Returning MHD_YES keeps the iteration going.
MHD_Result CollectHeader(void* ACls, MHD_ValueKind, const char* AKey, const char* AValue) {
  auto* headers = static_cast<QList<QPair<QByteArray, QByteArray>>*>(ACls);
  headers->append({QByteArray(AKey).toLower(), QByteArray(AValue ? AValue : "")});
  return MHD_YES;
}

// Client text as one log field: bytes outside printable ASCII, and the backslash itself, as
// \xHH, so no request can end a log line, move the terminal's cursor or pass for another field.
QString LogField(const QByteArray& AText) {
  // Example: byte 0x0a becomes \x0a, a space (0x20) becomes \x20 and a backslash (0x5c) becomes
  // \x5c, while 'A' stays as it is. Escaping the space keeps a field from splitting into two.
  static const char kHex[] = "0123456789abcdef";
  QString out;
  out.reserve(AText.size());
  for (const char c : AText) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte > 0x20 && byte < 0x7f && byte != '\\') {
      out += QLatin1Char(c);
    } else {
      out += QStringLiteral("\\x");
      out += QLatin1Char(kHex[byte >> 4]);
      out += QLatin1Char(kHex[byte & 0xf]);
    }
  }
  return out;
}

// A message for the log (the HTTP library's, a handler's error) on one line: its control
// characters written as \xHH or \uHHHH.
QString LogText(const QString& AText) {
  QString out;
  for (const QChar c : AText) {
    if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
      out += c.unicode() < 0x100 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'))
                                 : QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
    else
      out += c;
  }
  return out;
}

// Response for errors the server answers itself: plain text, neither cacheable nor compressible,
// and no-store so that no cache keeps it.
TServerResponse PlainError(int AStatus, const char* AText) {
  TServerResponse r;
  r.Status = AStatus;
  r.ContentType = "text/plain; charset=utf-8";
  r.Body = AText;
  r.Cacheable = false;
  r.Compressible = false;
  r.Headers.append(qMakePair(QByteArray("Cache-Control"), QByteArray("no-store")));
  return r;
}

}  // namespace

// State behind THttpServer, passed as the closure of every libmicrohttpd callback; a non-null
// Daemon means the server is running.
struct THttpServer::TImpl {
  THandler Handler;
  TLogger Logger;
  MHD_Daemon* Daemon = nullptr;
  THttpServerOptions Options;
  // Read from the daemon after start, so that port 0 reports the system's choice; Stop resets it
  // to 0.
  int Port = 0;

  // Every log line goes through here; an empty logger drops the lines.
  void Log(const QString& ALine) const {
    if (Logger) Logger(ALine);
  }

  // Runs first for each request, before the method and headers are parsed. Its return value
  // becomes *AContext in OnRequest and OnCompleted, so the TExchange it allocates travels with the
  // request until OnCompleted deletes it.
  static void* OnUri(void*, const char* AUri, MHD_Connection* AConnection) {
    auto* exchange = new TExchange;
    // Started here so that the logged time includes reading the headers.
    exchange->Clock.start();
    exchange->Target = AUri ? QByteArray(AUri) : QByteArray();
    exchange->Client = ClientAddress(AConnection);
    return exchange;
  }

  // Called when a request ends, completed or not; it writes the log line and frees the exchange.
  // Status 0 means OnRequest never answered and is logged as "refused". A status with any
  // termination code other than completed OK gets a suffix, for example "200(aborted)".
  static void OnCompleted(void* ACls, MHD_Connection*, void** AContext, MHD_RequestTerminationCode ACode) {
    auto* self = static_cast<TImpl*>(ACls);
    auto* exchange = static_cast<TExchange*>(*AContext);
    // A null context means no exchange exists. Otherwise the context is cleared before the
    // exchange is deleted below, so the pointer is not left dangling.
    if (!exchange) return;
    *AContext = nullptr;
    QString status = exchange->Status ? QString::number(exchange->Status) : QStringLiteral("refused");
    if (exchange->Status && ACode != MHD_REQUEST_TERMINATED_COMPLETED_OK) status += QStringLiteral("(aborted)");
    // Joined, not arg()-ed: a target holds '%' sequences of its own.
    const QString method = exchange->Method.isEmpty() ? QStringLiteral("-") : LogField(exchange->Method);
    const QString target = exchange->Target.isEmpty() ? QStringLiteral("-") : LogField(exchange->Target);
    // Fields are separated by single spaces: UTC time with milliseconds, client, method, target,
    // status, bytes, then the elapsed time, for example "... GET /a 200 512 3ms".
    self->Log(QDateTime::currentDateTimeUtc().toString(Qt::ISODateWithMs) + u' ' + exchange->Client + u' ' + method +
              u' ' + target + u' ' + status + u' ' +
              QString::number(exchange->Bytes) + u' ' + QString::number(exchange->Clock.elapsed()) + QStringLiteral("ms"));
    // Deleting the exchange also drops its File, and with it whatever that file holds.
    delete exchange;
  }

  // The library's message is formatted into 512 bytes, with longer text cut off. It is then
  // trimmed of surrounding whitespace and escaped onto one line.
  static void OnError(void* ACls, const char* AFormat, va_list AArgs) {
    char text[512];
    vsnprintf(text, sizeof text, AFormat, AArgs);
    static_cast<TImpl*>(ACls)->Log(QStringLiteral("http: ") + LogText(QString::fromLocal8Bit(text).trimmed()));
  }

  // libmicrohttpd calls this several times per request: first with the headers only, then once per
  // chunk of upload data, and finally with *AUploadSize 0. For GET and HEAD the answer is built at
  // that last call; any other method is answered at the first call.
  static MHD_Result OnRequest(void* ACls, MHD_Connection* AConnection, const char*, const char* AMethod,
                              const char*, const char*, size_t* AUploadSize, void** AContext) {
    auto* self = static_cast<TImpl*>(ACls);
    auto* exchange = static_cast<TExchange*>(*AContext);
    if (!exchange) return MHD_NO;  // cannot happen: the URI callback made it
    exchange->Method = AMethod;
    // The first call brings the headers only; answering there would cost the connection its
    // keep-alive.
    // Other methods are refused at once, without reading what they upload.
    const bool allowed = exchange->Method == "GET" || exchange->Method == "HEAD";
    if (!exchange->HeadersSeen && allowed) {
      exchange->HeadersSeen = true;
      return MHD_YES;
    }
    // A body (which GET and HEAD do not have) is read and dropped.
    if (*AUploadSize != 0 && allowed) {
      *AUploadSize = 0;
      // Setting *AUploadSize to 0 marks the chunk as consumed, so its data is dropped and the
      // library calls again.
      return MHD_YES;
    }
    // From here the request is answered once; the status is stored for the log line.
    TServerResponse response = self->Answer(AConnection, *exchange);
    exchange->Status = response.Status;
    const bool head = exchange->Method == "HEAD";
    MHD_Response* r = nullptr;
    if (response.File) {
      // HEAD still queues the full length so that the headers carry it, but 0 is logged because no
      // body goes out.
      exchange->Bytes = head ? 0 : response.File->Length();
      // libmicrohttpd sends from the descriptor (sendfile where it can) and closes it.
      const int fd = response.File->TakeFd();
      // The response sends Length bytes of the descriptor, starting at Offset.
      r = MHD_create_response_from_fd_at_offset64(static_cast<uint64_t>(response.File->Length()), fd,
                                                  static_cast<uint64_t>(response.File->Offset()));
      if (!r) {
        // The descriptor has already been taken out of the TServerFile, which will no longer close
        // it, so it is closed here.
        if (fd >= 0) close(fd);
        return MHD_NO;
      }
      // Whatever the file holds (a download slot) is let go when the exchange ends.
      exchange->File = std::move(response.File);
    } else {
      exchange->Bytes = head ? 0 : response.Body.size();
      // The body is shared, not copied: a cached page goes out from the cache's own bytes.
      auto* body = new QByteArray(std::move(response.Body));
      // The lambda frees the QByteArray once the library no longer needs the buffer.
      r = MHD_create_response_from_buffer_with_free_callback_cls(
          static_cast<size_t>(body->size()), const_cast<char*>(body->constData()),
          [](void* ABody) { delete static_cast<QByteArray*>(ABody); }, body);
      // When creation fails, the free callback never runs, so the body is freed here.
      if (!r) {
        delete body;
        return MHD_NO;
      }
    }
    // Content-Type goes first, then the handler's own headers in their order.
    MHD_add_response_header(r, MHD_HTTP_HEADER_CONTENT_TYPE, response.ContentType.constData());
    for (const auto& [name, value] : response.Headers)
      MHD_add_response_header(r, name.constData(), value.constData());
    // MHD_queue_response keeps its own reference, so the response lives on after
    // MHD_destroy_response until it has been sent.
    const MHD_Result queued = MHD_queue_response(AConnection, static_cast<unsigned>(response.Status), r);
    MHD_destroy_response(r);
    return queued;
  }

  // Returns 405 with an Allow header for other methods, and 400 when the decoded path does not
  // start with '/' or holds a NUL (which %00 yields). Otherwise it returns the handler's answer,
  // or 500 with the message logged when the handler throws a std::exception.
  TServerResponse Answer(MHD_Connection* AConnection, const TExchange& AExchange) const {
    if (AExchange.Method != "GET" && AExchange.Method != "HEAD") {
      TServerResponse r = PlainError(405, "405 Method Not Allowed\n");
      r.Headers.append(qMakePair(QByteArray("Allow"), QByteArray("GET, HEAD")));
      return r;
    }
    TServerRequest request;
    request.Method = AExchange.Method;
    request.ClientAddress = AExchange.Client;
    ParseTarget(AExchange.Target, request.Path, request.Query);
    // Example: target "a" gives path "a" and a 400; "/x%00y" decodes to a path holding a NUL and
    // also gives a 400.
    if (!request.Path.startsWith(u'/') || request.Path.contains(QChar(0)))
      return PlainError(400, "400 Bad Request\n");
    // Headers are collected only for requests that reach the handler.
    MHD_get_connection_values(AConnection, MHD_HEADER_KIND, &CollectHeader, &request.Headers);
    try {
      return Handler(request);
    } catch (const std::exception& e) {
      Log(QStringLiteral("handler failed on ") + LogField(AExchange.Target) + QStringLiteral(": ") +
          LogText(QString::fromUtf8(e.what())));
      return PlainError(500, "500 Internal Server Error\n");
    }
  }
};

THttpServer::THttpServer(THandler AHandler, TLogger ALogger) : FImpl(std::make_unique<TImpl>()) {
  FImpl->Handler = std::move(AHandler);
  FImpl->Logger = std::move(ALogger);
}

// Stopping here ends the worker threads before FImpl, the callbacks' closure, is destroyed.
THttpServer::~THttpServer() { Stop(); }

// Nothing is stored in FImpl until the port is in range and the address has parsed, so a failed
// check leaves the server as it was.
void THttpServer::Start(const THttpServerOptions& AOptions) {
  if (FImpl->Daemon) throw EMervoliteError(QStringLiteral("the HTTP server runs already"));
  if (AOptions.Port < 0 || AOptions.Port > 65535)
    throw EMervoliteError(QStringLiteral("port out of range: %1").arg(AOptions.Port));
  sockaddr_in v4{};
  sockaddr_in6 v6{};
  const sockaddr* addr = nullptr;
  // Internal polling with epoll; together with MHD_OPTION_THREAD_POOL_SIZE below, this gives the
  // pool of worker threads.
  unsigned flags = MHD_USE_INTERNAL_POLLING_THREAD | MHD_USE_EPOLL | MHD_USE_ERROR_LOG;
  const QByteArray host = AOptions.Address.toLatin1();
  // IPv4 is tried first; text that parses as neither form is refused, because no name lookup is
  // done.
  if (inet_pton(AF_INET, host.constData(), &v4.sin_addr) == 1) {
    v4.sin_family = AF_INET;
    v4.sin_port = htons(static_cast<uint16_t>(AOptions.Port));
    addr = reinterpret_cast<const sockaddr*>(&v4);
  } else if (inet_pton(AF_INET6, host.constData(), &v6.sin6_addr) == 1) {
    v6.sin6_family = AF_INET6;
    v6.sin6_port = htons(static_cast<uint16_t>(AOptions.Port));
    addr = reinterpret_cast<const sockaddr*>(&v6);
    // Without this flag the daemon would not open an IPv6 socket for the given address.
    flags |= MHD_USE_IPv6;
  } else {
    throw EMervoliteError(QStringLiteral("not a numeric address: %1").arg(AOptions.Address));
  }
  // Kept so that BaseUrl can print the address.
  FImpl->Options = AOptions;
  TImpl* impl = FImpl.get();
  // Threads, connection limit and timeout are raised to at least 1, while the memory limit goes
  // through as given. The port argument is ignored for binding because MHD_OPTION_SOCK_ADDR
  // already carries it.
  FImpl->Daemon = MHD_start_daemon(
      flags, static_cast<uint16_t>(AOptions.Port), nullptr, nullptr, &TImpl::OnRequest, impl,
      MHD_OPTION_EXTERNAL_LOGGER, &TImpl::OnError, impl,  // first, so every message goes to it
      MHD_OPTION_SOCK_ADDR, addr,
      MHD_OPTION_THREAD_POOL_SIZE, static_cast<unsigned>(qMax(1, AOptions.Threads)),
      MHD_OPTION_CONNECTION_LIMIT, static_cast<unsigned>(qMax(1, AOptions.ConnectionLimit)),
      MHD_OPTION_CONNECTION_TIMEOUT, static_cast<unsigned>(qMax(1, AOptions.ConnectionTimeoutSeconds)),
      MHD_OPTION_CONNECTION_MEMORY_LIMIT, AOptions.RequestMemoryLimit,
      MHD_OPTION_URI_LOG_CALLBACK, &TImpl::OnUri, impl,
      MHD_OPTION_NOTIFY_COMPLETED, &TImpl::OnCompleted, impl,
      MHD_OPTION_END);
  // errno is read right after the failed start, before any other call can change it.
  if (!FImpl->Daemon)
    throw EMervoliteError(QStringLiteral("cannot listen on %1:%2: %3")
                              .arg(AOptions.Address)
                              .arg(AOptions.Port)
                              .arg(QString::fromLocal8Bit(std::strerror(errno))));
  // For port 0 the daemon reports the port the system chose; if no answer comes, the requested
  // port is kept.
  const MHD_DaemonInfo* info = MHD_get_daemon_info(FImpl->Daemon, MHD_DAEMON_INFO_BIND_PORT);
  FImpl->Port = info ? info->port : AOptions.Port;
}

// MHD_stop_daemon waits for the threads to end. Daemon and Port are then reset, so Port reads 0
// and Start may be called again.
void THttpServer::Stop() {
  if (!FImpl->Daemon) return;
  MHD_stop_daemon(FImpl->Daemon);
  FImpl->Daemon = nullptr;
  FImpl->Port = 0;
}

bool THttpServer::IsRunning() const { return FImpl->Daemon != nullptr; }

int THttpServer::Port() const { return FImpl->Port; }

QString THttpServer::BaseUrl() const {
  const QString host = FImpl->Options.Address.contains(u':') ? u'[' + FImpl->Options.Address + u']'
                                                              : FImpl->Options.Address;
  return QStringLiteral("http://%1:%2").arg(host).arg(FImpl->Port);
}

// Decodes in one pass from left to right, so a decoded byte is never decoded again. Example:
// "a%2Fb+c" gives "a/b c" with APlusIsSpace and "a/b+c" without, while a trailing "%4" or a "%zz"
// is kept as it is.
QByteArray THttpServer::PercentDecode(const QByteArray& AText, bool APlusIsSpace) {
  QByteArray out;
  out.reserve(AText.size());
  for (qsizetype i = 0; i < AText.size(); ++i) {
    const char c = AText.at(i);
    // i + 2 < size ensures both characters after '%' exist before they are read as hex digits.
    if (c == '%' && i + 2 < AText.size() && HexValue(AText.at(i + 1)) >= 0 && HexValue(AText.at(i + 2)) >= 0) {
      out += static_cast<char>(HexValue(AText.at(i + 1)) * 16 + HexValue(AText.at(i + 2)));
      i += 2;
    } else if (c == '+' && APlusIsSpace) {
      out += ' ';
    } else {
      out += c;
    }
  }
  return out;
}

// The fragment is cut off first, and the path is the part before the first '?', decoded without
// '+' handling. The rest is split on '&' before decoding, so an encoded '&' or '=' stays data.
// Example: "/p?a=1&&b&c=x%20y#f" gives path "/p" and the pairs (a,1), (b,"") and (c,"x y").
void THttpServer::ParseTarget(const QByteArray& ATarget, QString& APath, QList<QPair<QString, QString>>& AQuery) {
  QByteArray target = ATarget;
  const qsizetype hash = target.indexOf('#');
  if (hash >= 0) target.truncate(hash);
  const qsizetype mark = target.indexOf('?');
  APath = QString::fromUtf8(PercentDecode(mark >= 0 ? target.left(mark) : target, false));
  // The query is cleared even when the target has no '?'.
  AQuery.clear();
  if (mark < 0) return;
  for (const QByteArray& part : target.mid(mark + 1).split('&')) {
    if (part.isEmpty()) continue;
    // Only the first '=' splits a pair, so "a=b=c" gives name "a" and value "b=c".
    const qsizetype eq = part.indexOf('=');
    const QByteArray name = eq >= 0 ? part.left(eq) : part;
    const QByteArray value = eq >= 0 ? part.mid(eq + 1) : QByteArray();
    AQuery.append({QString::fromUtf8(PercentDecode(name, true)), QString::fromUtf8(PercentDecode(value, true))});
  }
}
