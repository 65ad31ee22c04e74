#pragma once

namespace zembrel {

// Left to itself the allocator keeps what was freed for later, and pictures that come and go leave tens of megabytes
// of it behind.

// From now on a large block goes back to the system as it is freed, unless it was cut from such leftovers.
void KeepLargeBlocksApart();
// Gives the leftovers back, and now and then, on a thread of its own, the pages of code that are no longer in use (see
// LetGoOfCodePages).
void GiveBackFreedMemory();
// Returns once the pass over code pages that GiveBackFreedMemory started, if any, has ended.
void WaitForCodePages();

// Code and constants read from the program's and the libraries' files stay mapped once read, and start-up reads far
// more than is used after it: every part of the software renderer's compiler runs its constructors then, which leaves
// most of that library resident. This unmaps the pages that were never written, so only those in use come back, read
// again from the system's cache of the files. Pages that were written (relocated constants, data) stay as they are.
// Returns the bytes that were resident in the pages let go.
size_t LetGoOfCodePages();

}  // namespace zembrel
