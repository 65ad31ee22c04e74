#include "realtime/store/sqlite_gathered_journal.h"

#include <sqlite3.h>

#include <cstddef>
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
// begins with. Its methods are the default's, but for those that this system puts in their place; they live as long as
// the file.
struct Held {
  const sqlite3_io_methods* beneath = nullptr;
  sqlite3_file* file = nullptr;
  sqlite3_io_methods methods{};
  // Of a store: its journal, while both are open. Of a journal: its store.
  Held* journal = nullptr;
  Held* store = nullptr;
  std::vector<unsigned char> bytes;
  sqlite3_int64 at = 0;
  // Of a journal: the failure of a write of held bytes made by a call that could not report it, which the journal's
  // next write or sync returns in place of its own.
  int failed = SQLITE_OK;
};

// SQLite's memory for a file is aligned to 8 bytes.
static_assert(alignof(Held) <= 8);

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

// For a call whose caller cannot be told of a failure to write what is held.
void WriteHeldKeepingFailure(Held& journal) {
  const int result = WriteHeld(journal);
  if (journal.failed == SQLITE_OK) journal.failed = result;
}

int TakeFailure(Held& journal) { return std::exchange(journal.failed, SQLITE_OK); }

int JournalWrite(sqlite3_file* file, const void* bytes, int size, sqlite3_int64 offset) {
  Held& journal = HeldOf(file);
  if (const int failed = TakeFailure(journal); failed != SQLITE_OK) return failed;
  const auto count = static_cast<size_t>(size);
  const auto* begin = static_cast<const unsigned char*>(bytes);
  const bool follows =
      !journal.bytes.empty() && offset == journal.at + static_cast<sqlite3_int64>(journal.bytes.size());
  try {
    if (follows && journal.bytes.size() + count <= kMostHeldBytes) {
      journal.bytes.insert(journal.bytes.end(), begin, begin + count);
      return SQLITE_OK;
    }
    if (const int result = WriteHeld(journal); result != SQLITE_OK) return result;
    if (count > kMostHeldBytes) return journal.beneath->xWrite(file, bytes, size, offset);
    journal.bytes.assign(begin, begin + count);
    journal.at = offset;
    return SQLITE_OK;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  }
}

int JournalSync(sqlite3_file* file, int flags) {
  Held& journal = HeldOf(file);
  if (const int result = WriteHeld(journal); result != SQLITE_OK) return result;
  if (const int failed = TakeFailure(journal); failed != SQLITE_OK) return failed;
  return journal.beneath->xSync(file, flags);
}

// Of a journal: any but a write that follows the held ones, or a sync.
template <auto Method, class... Arguments>
int AfterHeld(sqlite3_file* file, Arguments... arguments) {
  Held& journal = HeldOf(file);
  if (const int result = WriteHeld(journal); result != SQLITE_OK) return result;
  return (journal.beneath->*Method)(file, arguments...);
}

// SQLite takes no notice of what most controls return.
int JournalFileControl(sqlite3_file* file, int operation, void* argument) {
  Held& journal = HeldOf(file);
  WriteHeldKeepingFailure(journal);
  return journal.beneath->xFileControl(file, operation, argument);
}

int JournalClose(sqlite3_file* file) {
  Held& journal = HeldOf(file);
  const int written = WriteHeld(journal);
  const sqlite3_io_methods* beneath = journal.beneath;
  if (journal.store != nullptr) journal.store->journal = nullptr;
  journal.~Held();
  file->pMethods = beneath;
  const int closed = beneath->xClose(file);
  return written != SQLITE_OK ? written : closed;
}

// A lock of the store's shared index, which tells readers of the journal's commits. A lock is not taken over held
// bytes that failed to be written; a lock is let go all the same, and the failure kept for the journal's next write.
int StoreShmLock(sqlite3_file* file, int offset, int count, int flags) {
  Held& store = HeldOf(file);
  if (store.journal != nullptr) {
    if ((flags & SQLITE_SHM_UNLOCK) != 0) {
      WriteHeldKeepingFailure(*store.journal);
    } else if (const int result = WriteHeld(*store.journal); result != SQLITE_OK) {
      return result;
    }
  }
  return store.beneath->xShmLock(file, offset, count, flags);
}

void StoreShmBarrier(sqlite3_file* file) {
  Held& store = HeldOf(file);
  if (store.journal != nullptr) WriteHeldKeepingFailure(*store.journal);
  store.beneath->xShmBarrier(file);
}

int StoreShmUnmap(sqlite3_file* file, int deleteFlag) {
  Held& store = HeldOf(file);
  if (store.journal != nullptr) WriteHeldKeepingFailure(*store.journal);
  return store.beneath->xShmUnmap(file, deleteFlag);
}

int StoreClose(sqlite3_file* file) {
  Held& store = HeldOf(file);
  const sqlite3_io_methods* beneath = store.beneath;
  if (store.journal != nullptr) store.journal->store = nullptr;
  store.~Held();
  file->pMethods = beneath;
  return beneath->xClose(file);
}

sqlite3_io_methods StoreMethods(const sqlite3_io_methods& beneath) {
  sqlite3_io_methods store = beneath;
  store.xClose = &StoreClose;
  store.xShmLock = &StoreShmLock;
  store.xShmBarrier = &StoreShmBarrier;
  store.xShmUnmap = &StoreShmUnmap;
  return store;
}

sqlite3_io_methods JournalMethods(const sqlite3_io_methods& beneath) {
  sqlite3_io_methods journal = beneath;
  journal.xClose = &JournalClose;
  journal.xRead = &AfterHeld<&sqlite3_io_methods::xRead, void*, int, sqlite3_int64>;
  journal.xWrite = &JournalWrite;
  journal.xTruncate = &AfterHeld<&sqlite3_io_methods::xTruncate, sqlite3_int64>;
  journal.xSync = &JournalSync;
  journal.xFileSize = &AfterHeld<&sqlite3_io_methods::xFileSize, sqlite3_int64*>;
  journal.xFileControl = &JournalFileControl;
  journal.xFetch = &AfterHeld<&sqlite3_io_methods::xFetch, sqlite3_int64, int, void**>;
  return journal;
}

// Other files, such as those of temporary tables, are the default system's own. A default system of larger files than
// this one was made beside opens none: SQLite's memory for the file would not hold them.
int Open(sqlite3_vfs*, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  sqlite3_vfs& beneath = *sqlite3_vfs_find(nullptr);
  if (static_cast<size_t>(beneath.szOsFile) > heldAt) {
    file->pMethods = nullptr;
    return SQLITE_CANTOPEN;
  }
  const int result = beneath.xOpen(&beneath, name, file, flags, outFlags);
  const bool isStore = (flags & SQLITE_OPEN_MAIN_DB) != 0;
  const bool isJournal = (flags & SQLITE_OPEN_WAL) != 0;
  if (result != SQLITE_OK || file->pMethods == nullptr || file->pMethods->iVersion < 3 || (!isStore && !isJournal)) {
    return result;
  }
  Held& held = *new (reinterpret_cast<unsigned char*>(file) + heldAt) Held{
      .beneath = file->pMethods,
      .file = file,
      .methods = isJournal ? JournalMethods(*file->pMethods) : StoreMethods(*file->pMethods),
  };
  if (isJournal) {
    // A journal opens only beside its store, whose file is this system's too.
    sqlite3_file* store = sqlite3_database_file_object(name);
    if (store != nullptr && store->pMethods->xShmBarrier == &StoreShmBarrier) {
      held.store = &HeldOf(store);
      held.store->journal = &held;
    }
  }
  file->pMethods = &held.methods;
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
