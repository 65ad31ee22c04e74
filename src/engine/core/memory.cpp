#include "engine/core/memory.h"

#include <malloc.h>

namespace zembrel {

void KeepLargeBlocksApart() {
  constexpr int kLargeBytes = 128 << 10;
  mallopt(M_MMAP_THRESHOLD, kLargeBytes);
}

void GiveBackFreedMemory() { malloc_trim(0); }

}  // namespace zembrel
