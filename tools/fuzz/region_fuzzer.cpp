// Feeds an arbitrary time zone and locale, as a client sends them, to the service's lookup of where a device is. It
// must answer an object whose text is UTF-8 and that reads back as itself, with a two-letter country code in capitals
// when it names a country at all.
#include <cstdlib>

#include "realtime/model/path.h"
#include "realtime/service/region.h"

namespace {

using namespace zembrel;
using namespace zembrel::realtime;

void Check(bool holds) {
  if (!holds) std::abort();
}

bool IsCountryCode(const std::string& code) {
  return code.size() == 2 && std::ranges::all_of(code, [](char c) { return c >= 'A' && c <= 'Z'; });
}

}  // namespace

// Input: the zone, a line feed, the locale.
extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  const std::string_view input(bytes, size);
  const auto newline = input.find('\n');
  const std::string zone(input.substr(0, newline));
  const std::string locale(newline == std::string_view::npos ? "" : input.substr(newline + 1));
  const Value region = LookUpRegion(zone, locale);
  Check(region.IsMap());
  const std::string json = region.ToJson();
  Check(IsValidUtf8(json));
  Check(Value::FromJson(json).ToJson() == json);
  if (const Value& code = region["countryCode"]; !code.IsNull()) {
    Check(IsCountryCode(code.AsString()) && !region["country"].AsString().empty());
  }
  return 0;
}
