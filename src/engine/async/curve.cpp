/*
 * Turns the text of a keyframed curve into keys and blends between them. `Parse` cuts the text at
 * semicolons and hands each piece to `ParseKey`, giving up on the whole curve if one piece fails.
 * `Sample` relies on the time order that `Parse` has checked, because it finds its place by binary
 * search.
 */
#include "engine/async/curve.h"

#include <algorithm>
#include <glm/common.hpp>
#include <locale>
#include <sstream>
#include <string>

#include <fmt/format.h>

#include "engine/core/errors.h"

namespace zembrel {
namespace {

// Reads "time: numbers [ease]" into `key` and answers how many numbers it had; 0 when the text is not a key.
int ParseKey(const std::string& text, Curve::Key& key) {
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  char colon = 0;
  if (!(in >> key.time >> colon) || colon != ':') return 0;

  int count = 0;
  for (float number = 0; count < glm::vec4::length() && in >> number;) key.value[count++] = number;
  // With fewer than four numbers the loop ends in a failed read, and the ease could not be read
  // while that state is set.
  in.clear();

  std::string word;
  if (!(in >> word)) return count;
  const std::optional<Ease> ease = EaseByName(word);
  key.ease = ease.value_or(Ease::Linear);
  key.step = word == "Step";
  const bool known = ease || key.step;
  return known && !(in >> word) ? count : 0;
}

}  // namespace

std::optional<Curve> Curve::Parse(std::string_view text) {
  Curve curve;
  std::istringstream in{std::string(text)};
  for (std::string piece; std::getline(in >> std::ws, piece, ';');) {
    Key key;
    const int count = ParseKey(piece, key);
    if (count == 0) return std::nullopt;
    // Equal times pass: with "0: 0; 1: 2; 1: 5" the value jumps from 2 to 5 at time 1.
    if (!curve.Empty() && (count != curve.dimensions || key.time < curve.Duration())) return std::nullopt;
    curve.dimensions = count;
    curve.keys.push_back(key);
  }
  if (curve.Empty()) return std::nullopt;
  return curve;
}

glm::vec4 Curve::Sample(float time) const {
  if (keys.empty()) return glm::vec4(0);
  // The first key strictly later than `time`, so the divisor below is above zero even where keys
  // share a time.
  const auto next = std::ranges::upper_bound(keys, time, {}, &Key::time);
  if (next == keys.begin()) return keys.front().value;
  const Key& previous = *(next - 1);
  if (next == keys.end() || next->step) return previous.value;
  const float progress = (time - previous.time) / (next->time - previous.time);
  return glm::mix(previous.value, next->value, zembrel::Evaluate(next->ease, progress));
}

void ParseField(std::string_view text, Curve& value) {
  std::optional<Curve> curve = Curve::Parse(text);
  if (!curve) throw InvalidArgument(fmt::format("'{}' is not a curve, such as '0: 0; 0.3: 1 OutBack'", text));
  value = std::move(*curve);
}

}  // namespace zembrel
