// Feeds an arbitrary level file or game config of the older build's rules to their readers. The input is the kind
// (`level` or `config`), a line, and the text. Faults: a crash, undefined behaviour, and an exception, since both
// readers take what they cannot read for damaged.
#include "fuzz/lines.h"
#include "fuzz/quiet.h"
#include "older/rule_tables.h"

using namespace zembrel;

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  std::string_view input(bytes, size);
  const std::string_view kind = fuzz::NextLine(input);
  if (kind == "config") {
    std::ignore = older::ParseGameConfig(std::string(input));
  } else if (kind == "level") {
    std::ignore = older::ParseLevelInfo(input);
  }
  return 0;
}
