#pragma once

namespace zembrel::realtime {

// A SQLite file system, the default one beneath, that holds the writes to a store's journal which follow each other in
// the file and writes them as one when the journal is next synced, read, sized, cut or closed, or when the store's
// shared index is locked or fenced. A commit writes each page as two pieces, its header and its page, so a commit of
// ten pages is one system call in place of twenty, and its sync finds them laid out together.
//
// The bytes and their order in the file are SQLite's own: a write that does not follow the held ones, or that would
// make them too many, first writes out what is held. What a commit writes is in the file before its sync, and so before
// the index tells readers of it; pages that a transaction rolled back are written before its write lock is let go, as
// SQLite would have written them at once. A held write that fails is dropped, not tried again later. Its error is that
// of the call that wrote it out, which then takes no lock of the shared index; where that call cannot report it (a
// fence, a lock let go, a control), it is the error of the journal's next write or sync. Should a default system of
// larger files than the one beneath at the first call be set later, this opens nothing: SQLite's memory for a file
// would not hold both.
//
// Meant for a store whose commits sync their journal: without the sync, a failure of the write that the fence of the
// shared index makes could not be told to SQLite. Returns the name to open such a store with.
const char* GatheredJournalFileSystem();

}  // namespace zembrel::realtime
