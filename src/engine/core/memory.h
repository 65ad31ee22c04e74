#pragma once

namespace zembrel {

// Left to itself the allocator keeps what was freed for later, and pictures that come and go leave tens of megabytes
// of it behind.

// From now on a large block goes back to the system as it is freed, unless it was cut from such leftovers.
void KeepLargeBlocksApart();
// Gives the leftovers back.
void GiveBackFreedMemory();

}  // namespace zembrel
