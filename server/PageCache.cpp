/*
 * Keeps composed responses in a list ordered by recent use, with a hash from each key to its list
 * node, both guarded by one mutex. Find moves a hit to the front. Insert removes any entry already
 * under the key, evicts from the back until the new entry fits, then pushes it to the front.
 * FBytes is kept equal to the sum of the stored entries' Bytes.
 */
#include "PageCache.h"

namespace {
// The list node, the hash node and the allocations behind the headers, roughly.
constexpr qint64 kEntryOverhead = 256;
}  // namespace

TPageCache::TPageCache(qint64 AMaxBytes) : FMaxBytes(AMaxBytes < 0 ? 0 : AMaxBytes) {}

std::optional<TServerResponse> TPageCache::Find(const QByteArray& AKey) {
  const std::lock_guard lock(FLock);
  const auto it = FIndex.constFind(AKey);
  if (it == FIndex.cend()) return std::nullopt;
  // Splice relinks the node without copying it, so the iterators held in FIndex stay valid.
  FOrder.splice(FOrder.begin(), FOrder, it.value());
  return it.value()->Response;
}

void TPageCache::Insert(const QByteArray& AKey, const TServerResponse& AResponse) {
  // Measured before locking, so the lock is held for the list and hash work only.
  const qint64 size = SizeOf(AKey, AResponse);
  const std::lock_guard lock(FLock);
  if (const auto old = FIndex.find(AKey); old != FIndex.end()) {
    FBytes -= old.value()->Bytes;
    FOrder.erase(old.value());
    FIndex.erase(old);
  }
  // The older entry under this key is already gone, so an oversize response leaves nothing stored
  // under it.
  if (size > FMaxBytes) return;
  while (FBytes + size > FMaxBytes && !FOrder.empty()) {
    FBytes -= FOrder.back().Bytes;
    FIndex.remove(FOrder.back().Key);
    FOrder.pop_back();
  }
  FOrder.push_front(TEntry{AKey, AResponse, size});
  FIndex.insert(AKey, FOrder.begin());
  FBytes += size;
}

qint64 TPageCache::Bytes() const {
  const std::lock_guard lock(FLock);
  return FBytes;
}

int TPageCache::Count() const {
  const std::lock_guard lock(FLock);
  return static_cast<int>(FOrder.size());
}

qint64 TPageCache::SizeOf(const QByteArray& AKey, const TServerResponse& AResponse) {
  // The key counts twice because it is held both in the entry and as the hash key. For example, a
  // 10-byte key, 1000-byte body and 24-byte type with no headers give 256 + 20 + 1000 + 24 = 1300.
  qint64 size = kEntryOverhead + 2 * AKey.size() + AResponse.Body.size() + AResponse.ContentType.size();
  for (const auto& [name, value] : AResponse.Headers) size += name.size() + value.size() + 32;
  return size;
}
