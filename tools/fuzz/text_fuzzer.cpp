// Feeds arbitrary texts, as the service hands them back (a player's or a clan's name, a stored line), to what formats
// them for a label and what compares them in a search: filling a sentence's blanks, turning right-to-left text into
// display order, and the likeness of two names; and to the reading of times, as a stored date or as Unix milliseconds
// from the value's first bytes. The input is the value, a zero byte, and the sentence. Faults: a crash, a text made of
// valid UTF-8 that comes back otherwise, a likeness out of its range, a text unlike itself, and a time that is not read
// again as it was written.
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "engine/core/date_time.h"
#include "engine/core/unicode.h"
#include "services/localization/localization.h"
#include "services/text/right_to_left.h"
#include "services/text/string_similarity.h"

namespace {

using namespace zembrel;
using namespace zembrel::services;

void Check(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  const std::string_view input(bytes, size);
  const size_t split = std::min(input.find('\0'), input.size());
  const std::string_view value = input.substr(0, split);
  const std::string_view sentence = input.substr(std::min(split + 1, input.size()));
  const bool valid = IsValidUtf8(value) && IsValidUtf8(sentence);

  const std::string filled = FormatText(sentence, {std::string(value)});
  for (const std::string& shown : {ToRTLString(value), ToRTLString(filled, sentence)}) {
    if (valid) Check(IsValidUtf8(shown));
  }
  const double distance = MetricLcsDistance(value, sentence);
  Check(distance >= 0 && distance <= 1);
  const int ratio = WeightedRatio(value, sentence);
  Check(ratio >= 0 && ratio <= 100);
  if (valid) Check(MetricLcsDistance(value, value) == 0);

  std::vector<DateTime> times;
  if (const std::optional<DateTime> date = DateTime::Parse(value)) times.push_back(*date);
  std::int64_t millis = 0;
  std::memcpy(&millis, value.data(), std::min(value.size(), sizeof millis));
  times.push_back(DateTime::FromUnixMillis(millis));
  for (const DateTime& time : times) {
    for (const DateTime& shown : {time, time.ToLocalTime(), time.ToUniversalTime()}) {
      Check(DateTime::Parse(shown.ToIso()) == shown);
    }
  }
  return 0;
}
