#pragma once
// The lockable entry list: an ordered list of records with one recursive lock, and the
// owning typed list template the entry lists derive from.
//
// Ownership: a TOwnedList owns its records (std::unique_ptr); Clear and destruction free
// them, Delete hands the removed record back to the caller. Items() lends a record.
// Threads: the lock is recursive; Add takes it around each append, the destructor around
// the final Clear. Everything else runs on the UI thread and takes no lock.

#include <memory>
#include <mutex>
#include <vector>

#include "Errors.h"

class TBaseThreadList {
 public:
  TBaseThreadList() = default;
  virtual ~TBaseThreadList() = default;
  TBaseThreadList(const TBaseThreadList&) = delete;
  TBaseThreadList& operator=(const TBaseThreadList&) = delete;

  // Take and release the list lock; re-entrant for the thread that holds it.
  void LockList() { FLock.lock(); }
  void UnlockList() { FLock.unlock(); }

  virtual int Count() const = 0;
  // Frees every record, then empties the list.
  virtual void Clear() = 0;

 private:
  std::recursive_mutex FLock;
};

// Scope guard over LockList/UnlockList.
class TListLock {
 public:
  explicit TListLock(TBaseThreadList& AList) : FList(AList) { FList.LockList(); }
  ~TListLock() { FList.UnlockList(); }
  TListLock(const TListLock&) = delete;
  TListLock& operator=(const TListLock&) = delete;

 private:
  TBaseThreadList& FList;
};

// A TBaseThreadList that owns records of type T.
template <class T>
class TOwnedList : public TBaseThreadList {
 public:
  TOwnedList() = default;
  // Takes the lock and frees every record.
  ~TOwnedList() override {
    TListLock lock(*this);
    FItems.clear();
  }

  int Count() const override { return static_cast<int>(FItems.size()); }

  void Clear() override { FItems.clear(); }

  // The record at AIndex, or null when AIndex is below 0 or not below Count().
  T* Items(int AIndex) const {
    if (AIndex < 0 || AIndex >= Count()) return nullptr;
    return FItems[static_cast<size_t>(AIndex)].get();
  }

  // Appends a record under the list lock and returns its index. Throws EMervoliteError for
  // a null record.
  int Add(std::unique_ptr<T> AItem) {
    if (!AItem) throw EMervoliteError(QStringLiteral("Cannot add a null record to a list"));
    TListLock lock(*this);
    FItems.push_back(std::move(AItem));
    return Count() - 1;
  }

  // Removes the record at AIndex from the list without freeing it: the caller receives it.
  // Throws EMervoliteError when AIndex is out of bounds.
  std::unique_ptr<T> Delete(int AIndex) {
    if (AIndex < 0 || AIndex >= Count())
      throw EMervoliteError(QStringLiteral("List index out of bounds (%1)").arg(AIndex));
    auto it = FItems.begin() + AIndex;
    std::unique_ptr<T> item = std::move(*it);
    FItems.erase(it);
    return item;
  }

 private:
  std::vector<std::unique_ptr<T>> FItems;
};
