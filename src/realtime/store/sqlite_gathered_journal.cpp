#include "realtime/store/sqlite_gathered_journal.h"

#include <sqlite3.h>

#include <cstddef>
#include <map>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace zembrel::realtime {
namespace {

// Thirty pages and their headers. The default system writes at most 128 KiB less a byte at once, and cuts a longer
// write short.
constexpr size_t kMostHeldBytes = 124 << 10;

// What a store's file or its journal's holds beside the default system's file, which SQLite's memory for the file
// begins with. Its methods are the default's, but for those that this system puts in their place.
struct Held {
  const sqlite3_io_methods* beneath = nullptr;
  sqlite3_file* file = nullptr;
  // Of a store: its journal, while both are open. Of a journal: its store.
  Held* journal = nullptr;
  Held* store = nullptr;
  std::vector<unsigned char> bytes;
  sqlite3_int64 at = 0;
};

// Where `Held` lies in a file's memory: past the default system's file as it was when this one was made.
size_t heldAt = 0;

Held& HeldOf(sqlite3_file* file) {
  return *std::launder(reinterpret_cast<Held*>(reinterpret_cast<unsigned char*>(file) + heldAt));
}

int WriteHeld(Held& journal) {
  if (journal.bytes.empty()) return SQLITE_OK;
  const int result =
      journal.beneath->xWrite(journal.file, journal.bytes.data(), static_cast<int>(journal.bytes.size()), journal.at);
  journal.bytes.clear();
  return result;
}

int JournalWrite(sqlite3_file* file, const void* bytes, int size, sqlite3_int64 offset) {
  Held& journal = HeldOf(file);
  const auto count = static_cast<size_t>(size);
  const auto* begin = static_cast<const unsigned char*>(bytes);
  const bool follows =
      !journal.bytes.empty() && offset == journal.at + static_cast<sqlite3_int64>(journal.bytes.size());
  if (follows && journal.bytes.size() + count <= kMostHeldBytes) {
    journal.bytes.insert(journal.bytes.end(), begin, begin + count);
    return SQLITE_OK;
  }
  if (const int result = WriteHeld(journal); result != SQLITE_OK) return result;
  if (count > kMostHeldBytes) return journal.beneath->xWrite(file, bytes, size, offset);
  journal.bytes.assign(begin, begin + count);
  journal.at = offset;
  return SQLITE_OK;
}

// Of a journal: any but a write that follows the held ones.
template <auto Method, class... Arguments>
int AfterHeld(sqlite3_file* file, Arguments... arguments) {
  Held& journal = HeldOf(file);
  if (const int result = WriteHeld(journal); result != SQLITE_OK) return result;
  return (journal.beneath->*Method)(file, arguments...);
}

int JournalClose(sqlite3_file* file) {
  Held& journal = HeldOf(file);
  const int written = WriteHeld(journal);
  const sqlite3_io_methods* beneath = journal.beneath;
  if (journal.store != nullptr) journal.store->journal = nullptr;
  journal.~Held();
  const int closed = beneath->xClose(file);
  return written != SQLITE_OK ? written : closed;
}

// Of a store: what locks or fences its shared index, which tells readers of the journal's commits.
template <auto Method, class... Arguments>
int AfterJournal(sqlite3_file* file, Arguments... arguments) {
  Held& store = HeldOf(file);
  const int written = store.journal != nullptr ? WriteHeld(*store.journal) : SQLITE_OK;
  const int result = (store.beneath->*Method)(file, arguments...);
  return written != SQLITE_OK ? written : result;
}

void StoreShmBarrier(sqlite3_file* file) {
  Held& store = HeldOf(file);
  if (store.journal != nullptr) WriteHeld(*store.journal);
  store.beneath->xShmBarrier(file);
}

int StoreClose(sqlite3_file* file) {
  Held& store = HeldOf(file);
  const sqlite3_io_methods* beneath = store.beneath;
  if (store.journal != nullptr) store.journal->store = nullptr;
  store.~Held();
  return beneath->xClose(file);
}

struct Methods {
  sqlite3_io_methods store;
  sqlite3_io_methods journal;
};

// Made once for each kind of file beneath, and kept while the process lives.
const Methods& MethodsOver(const sqlite3_io_methods* beneath) {
  static std::mutex mutex;
  static std::map<const sqlite3_io_methods*, Methods> made;
  const std::scoped_lock lock(mutex);
  auto [at, isNew] = made.try_emplace(beneath, Methods{*beneath, *beneath});
  if (!isNew) return at->second;
  sqlite3_io_methods& store = at->second.store;
  store.xClose = &StoreClose;
  store.xShmLock = &AfterJournal<&sqlite3_io_methods::xShmLock, int, int, int>;
  store.xShmBarrier = &StoreShmBarrier;
  store.xShmUnmap = &AfterJournal<&sqlite3_io_methods::xShmUnmap, int>;
  sqlite3_io_methods& journal = at->second.journal;
  journal.xClose = &JournalClose;
  journal.xRead = &AfterHeld<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>;
  journal.xWrite = &JournalWrite;
  journal.xTruncate = &AfterHeld<&sqlite3_io_methods::xTruncate, sqlite3_int64>;
  journal.xSync = &AfterHeld<&sqlite3_io_methods::xSync, int>;
  journal.xFileSize = &AfterHeld<&sqlite3_io_methods::xFileSize, sqlite3_int64*>;
  journal.xFileControl = &AfterHeld<&sqlite3_io_methods::xFileControl, int, void*>;
  journal.xFetch = &AfterHeld<&sqlite3_io_methods::xFetch, sqlite3_int64, int, void**>;
  return at->second;
}

// Other files, such as those of temporary tables, and any on a default system of larger files than this one was
// made beside, are the default system's own.
int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_vfs& beneath = *sqlite3_vfs_find(nullptr);
  const int result = beneath.xOpen(&beneath, name, file, flags, outFlags);
  const bool isStore = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  const bool isJournal = (flags & SQLITE_OPEN_WAL) != 0;
  if (result != SQLITE_OK || file->pMethods == nullptr || file->pMethods->iVersion < 3 || (!isStore && !isJournal) ||
      static_cast<size_t>(beneath.szOsFile) > heldAt) {
    return result;
  }
  const Methods& methods = MethodsOver(file->pMethods);
  Held& held = *new (reinterpret_cast<unsigned char*>(file) + heldAt) Held{.beneath = file->pMethods, .file = file};
  if (isJournal) {
    // A journal opens only beside its store, whose file is this system's too.
    sqlite3_file* store = sqlite3_database_file_object(name);
    if (store != nullptr && store->pMethods->xShmBarrier == &StoreShmBarrier) {
      held.store = &HeldOf(store);
      held.store->journal = &held;
    }
  }
  file->pMethods = isJournal ? &methods.journal : &methods.store;
  return SQLITE_OK;
}

}  // namespace

const char* GatheredJournalFileSystem() {
  static sqlite3_vfs vfs{};
  static std::once_flag registered;
  std::call_once(registered, [] {
    // SQLite's own systems use nothing of themselves but in opening a file, which goes to whichever is the default.
    vfs = *sqlite3_vfs_find(nullptr);
    heldAt = (static_cast<size_t>(vfs.szOsFile) + alignof(Held) - 1) / alignof(Held) * alignof(Held);
    vfs.szOsFile = static_cast<int>(heldAt + sizeof(Held));
    vfs.zName = "gathered-journal";
    vfs.xOpen = &Open;
    sqlite3_vfs_register(&vfs, 0);
  });
  return vfs.zName;
}

}  // namespace zembrel::realtime
