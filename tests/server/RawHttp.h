#pragma once
// A bare HTTP/1.1 client for the server tests: sends exactly the bytes given (so a test can
// send "..", odd encodings, huge headers or any method) and reads the whole answer.

#include <QByteArray>
#include <QList>
#include <QPair>

struct TRawResponse {
  int Status = 0;  // 0: no status line came back
  QList<QPair<QByteArray, QByteArray>> Headers;  // names in lower case
  QByteArray Body;

  QByteArray Header(const QByteArray& ALowerName) const;
  bool HasHeader(const QByteArray& ALowerName) const;
};

// Sends `ARequest` (a complete request with its blank line) to 127.0.0.1:`APort` and reads
// until the server closes the connection. `AHead`: the answer has no body whatever its length.
TRawResponse RawRequest(int APort, const QByteArray& ARequest, bool AHead = false);

// The Host header value of a request to 127.0.0.1:`APort`.
QByteArray RawHost(int APort);

// "METHOD target HTTP/1.1" with Host (RawHost, unless `AHeaders` holds one), Connection: close
// and `AHeaders` (each "Name: value").
TRawResponse RawGet(int APort, const QByteArray& ATarget, const QList<QByteArray>& AHeaders = {},
                    const QByteArray& AMethod = "GET");

// The gzip data `AData` inflated; empty when it is not valid gzip.
QByteArray Gunzip(const QByteArray& AData);
