#pragma once
// A bounded store of composed responses, keyed by whatever the caller says makes a response
// what it is. When a new entry would take the total over the bound, the least recently used
// entries go first; an entry larger than the whole bound is not kept at all.
//
//   TPageCache cache(64 << 20);
//   if (auto hit = cache.Find(key)) return *hit;
//   TServerResponse r = Compose();
//   cache.Insert(key, r);
//
// Thread-safe: one lock around the index; a found response is a copy that shares its body
// with the stored one (Qt's implicit sharing), so a hit copies no page.

#include <QByteArray>
#include <QHash>
#include <list>
#include <mutex>
#include <optional>

#include "HttpTypes.h"

class TPageCache {
 public:
  explicit TPageCache(qint64 AMaxBytes);
  TPageCache(const TPageCache&) = delete;
  TPageCache& operator=(const TPageCache&) = delete;

  // The response stored under `AKey`, now the most recently used; nothing when absent.
  std::optional<TServerResponse> Find(const QByteArray& AKey);
  // Stores `AResponse` under `AKey` (replacing what was there), then drops the least recently
  // used entries until the total fits the bound.
  void Insert(const QByteArray& AKey, const TServerResponse& AResponse);

  qint64 MaxBytes() const { return FMaxBytes; }
  // What the stored entries count for, each by SizeOf.
  qint64 Bytes() const;
  int Count() const;
  // The memory an entry is counted for: key, body, headers and a fixed share for the
  // bookkeeping around them.
  static qint64 SizeOf(const QByteArray& AKey, const TServerResponse& AResponse);

 private:
  struct TEntry {
    QByteArray Key;
    TServerResponse Response;
    qint64 Bytes = 0;
  };
  using TOrder = std::list<TEntry>;  // most recently used first

  const qint64 FMaxBytes;
  mutable std::mutex FLock;
  TOrder FOrder;
  QHash<QByteArray, TOrder::iterator> FIndex;
  qint64 FBytes = 0;
};
