// Feeds arbitrary text to the game's loader of its save file, and, scrambled as the older build stores it, to the
// migration of the older build's saved state. Whatever either makes of it, the record that the game then saves must
// read back as the same record with no damage reported: a damaged file costs what it lost once, never again at the
// next start.
#include <cstdlib>

#include "boot/utils/scrambler.h"
#include "fuzz/quiet.h"
#include "shell/save/migrate.h"
#include "shell/save/save_record.h"

namespace {

using namespace zembrel;
using namespace zembrel::shell;

constexpr std::string_view kOlderKey = "wqoxmtpe";

const DateTime& Now() {
  static const DateTime now = DateTime::Utc(2026, 3, 2, 9);
  return now;
}

// As the game saves a record that it has loaded, and loads it at its next start on the same day. The save's time says
// that its days are this year's, so the next run no longer begins with a record of another year.
void CheckSavedAgain(SaveRecord record) {
  if (!IsSameLocalYear(record.timeStampSave, Now())) record.ClearDays();
  record.timeStampSave = Now().UnixMillis();
  SaveRecord loaded(Now());
  if (!ReadJson(ToJson(record), loaded).empty()) std::abort();
  SomeDataInit(loaded, Now());
  record.findSaveInLastYear = false;
  if (!(loaded == record)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  const std::string_view text(bytes, size);

  SaveRecord record(Now());
  std::ignore = ReadJson(text, record);
  SomeDataInit(record, Now());
  CheckSavedAgain(record);

  SaveRecord migrated(Now());
  SomeDataInit(migrated, Now());
  if (Migrate::DataMigrate(boot::scrambler::ScrambleText(text, kOlderKey), kOlderKey, migrated, Now()) !=
      Migrate::Outcome::NothingToRead) {
    CheckSavedAgain(migrated);
  }
  return 0;
}
