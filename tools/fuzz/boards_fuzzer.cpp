// Feeds an arbitrary cache of the boards' players and clans, as a damaged disk leaves it, to its reader. A fault is
// an exception that is not a std::exception, which the game's start would not catch, and records that the reader
// takes but that are not written and read again as they were.
#include <cstdlib>

#include "social/ui/leaderboards/data/data_cache_manager.h"

namespace {

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  zembrel::social::CachedRecords records;
  try {
    records.ReadJson({bytes, size});
  } catch (const std::exception&) {
    return 0;
  }
  const std::string written = records.ToJson();
  zembrel::social::CachedRecords again;
  again.ReadJson(written);
  Check(again.ToJson() == written);
  return 0;
}
