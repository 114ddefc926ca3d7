/*
 * Drives the server over a real loopback socket with bytes written by hand. RawGet builds a
 * request line, a Host header unless the caller gives one, Connection: close and the caller's
 * headers, then passes it to RawRequest. RawRequest sends everything, reads until the server
 * closes, and splits the status line, lower-cased header names and raw body into a TRawResponse,
 * whose Header and HasHeader scan that list. The body is kept as received, with no transfer
 * decoding; Gunzip inflates it when a test expects gzip.
 */
#include "RawHttp.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>
#include <zlib.h>

// Returns the first header of that name, so ALowerName must already be lower case to match the
// stored names. An absent header and an empty value both give an empty array; HasHeader tells them
// apart.
QByteArray TRawResponse::Header(const QByteArray& ALowerName) const {
  for (const auto& h : Headers)
    if (h.first == ALowerName) return h.second;
  return {};
}

bool TRawResponse::HasHeader(const QByteArray& ALowerName) const {
  for (const auto& h : Headers)
    if (h.first == ALowerName) return true;
  return false;
}

TRawResponse RawRequest(int APort, const QByteArray& ARequest, bool AHead) {
  TRawResponse out;
  // If the socket cannot be created, the response keeps Status 0, just like a reply that cannot be
  // read.
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  if (fd < 0) return out;
  // The 10-second receive and send timeouts end a stalled read or write with an error, so a server
  // that never closes cannot hang the test.
  timeval timeout{10, 0};
  setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(static_cast<uint16_t>(APort));
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  QByteArray data;
  if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
    // The server may answer and close before all of an oversized request is sent.
    qsizetype sent = 0;
    while (sent < ARequest.size()) {
      // MSG_NOSIGNAL makes a send to a peer that has already closed return an error instead of
      // raising SIGPIPE and killing the test process.
      const ssize_t n = send(fd, ARequest.constData() + sent, static_cast<size_t>(ARequest.size() - sent), MSG_NOSIGNAL);
      // A failed send stops sending but not reading, so an early refusal from the server is still
      // collected.
      if (n <= 0) break;
      sent += n;
    }
    char buffer[65536];
    // Reads until the peer closes (0) or an error or timeout (negative); the request's Connection:
    // close is what ends a normal exchange.
    for (;;) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, 0);
      if (n <= 0) break;
      data.append(buffer, n);
    }
  }
  close(fd);
  // The header block ends at the first blank line. Data that is not an HTTP/1.x reply, or that has
  // no blank line, leaves Status at 0 and Headers empty.
  const qsizetype end = data.indexOf("\r\n\r\n");
  if (!data.startsWith("HTTP/1.") || end < 0) return out;
  // Splitting on '\n' leaves a trailing '\r' on each line; trimmed() removes it from header lines.
  // The status is the second space-separated field, so "HTTP/1.1 404 Not Found" gives 404.
  const QList<QByteArray> lines = data.left(end).split('\n');
  out.Status = lines.first().split(' ').value(1).toInt();
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines.at(i).trimmed();
    const qsizetype colon = line.indexOf(':');
    if (colon > 0) out.Headers.append({line.left(colon).trimmed().toLower(), line.mid(colon + 1).trimmed()});
  }
  // For HEAD, whatever follows the headers is dropped, as the header comment promises.
  if (!AHead) out.Body = data.mid(end + 4);
  return out;
}

QByteArray RawHost(int APort) { return "127.0.0.1:" + QByteArray::number(APort); }

TRawResponse RawGet(int APort, const QByteArray& ATarget, const QList<QByteArray>& AHeaders, const QByteArray& AMethod) {
  QByteArray request = AMethod + ' ' + ATarget + " HTTP/1.1\r\n";
  bool host = false;
  // The check ignores case, so a caller's "host:" line of any casing stops the default from being
  // added.
  for (const QByteArray& header : AHeaders) host = host || header.toLower().startsWith("host:");
  // The address the request goes to, as a client names it, unless the test names another.
  if (!host) request += "Host: " + RawHost(APort) + "\r\n";
  // Without this header the server could keep the connection open and RawRequest would only stop
  // at its timeout.
  request += "Connection: close\r\n";
  for (const QByteArray& header : AHeaders) request += header + "\r\n";
  request += "\r\n";
  return RawRequest(APort, request, AMethod == "HEAD");
}

QByteArray Gunzip(const QByteArray& AData) {
  z_stream z{};
  // Window bits 15 + 16 tell zlib to accept a gzip wrapper only, so raw zlib data fails.
  if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
  QByteArray out;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(AData.constData()));
  z.avail_in = static_cast<uInt>(AData.size());
  char buffer[16384];
  int result = Z_OK;
  // Each pass inflates into the 16 KiB buffer and appends what was produced. The loop ends at the
  // stream's end or on any other status, such as input running out before the end.
  while (result == Z_OK) {
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    z.avail_out = sizeof buffer;
    result = inflate(&z, Z_NO_FLUSH);
    out.append(buffer, static_cast<qsizetype>(sizeof buffer - z.avail_out));
  }
  inflateEnd(&z);
  // Output counts only if the gzip stream ended and no bytes follow it; truncated or trailing data
  // gives an empty array.
  return result == Z_STREAM_END && z.avail_in == 0 ? out : QByteArray();
}
