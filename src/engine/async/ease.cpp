/*
 * Eases a progress value between 0 and 1 and finds eases by their names. The table holds the "in"
 * curve of each family, and `Evaluate` derives the other two forms by mirroring it. `Evaluate` and
 * `EaseByName` get from enumerator to table position and back by counting, so the enum,
 * `kFamilies` and `kDirections` must keep the same order.
 */
#include "engine/async/ease.h"

#include <array>
#include <cmath>
#include <numbers>

#include <fmt/format.h>

#include "engine/core/errors.h"

namespace zembrel {
namespace {

constexpr float kHalfTurn = std::numbers::pi_v<float>;
constexpr float kBackOvershoot = 1.70158f;
constexpr float kElasticPeriod = 0.3f;
constexpr std::array<std::string_view, 3> kDirections = {"In", "Out", "InOut"};

// Negative while t is below overshoot / (overshoot + 1), about 0.63 for `kBackOvershoot`, so the
// curve first dips below its start.
float Back(float t, float overshoot) { return t * t * ((overshoot + 1) * t - overshoot); }

// Reaches exactly 1 at t = 1 but is slightly off zero at t = 0, which the early return in
// `Evaluate` covers.
float Elastic(float t, float period) { return std::exp2(10 * (t - 1)) * std::cos((t - 1) * 2 * kHalfTurn / period); }

float Bounce(float t) {
  // Four parabolas, each a quarter as high as the one before.
  const float x = (1 - t) * 2.75f;
  // x falls from 2.75 to 0 as t rises. Each arc is zero where it meets the next, at x = 1, 2 and
  // 2.5.
  const auto arc = [x](float centre, float height) { return height - (x - centre) * (x - centre); };
  if (x < 1) return arc(0, 1);
  if (x < 2) return arc(1.5f, 1.0f / 4);
  if (x < 2.5f) return arc(2.25f, 1.0f / 16);
  return arc(2.625f, 1.0f / 64);
}

// A family is given by its "in" curve; the other two mirror it. `half` replaces it in the in-out form.
struct Family {
  std::string_view name;
  float (*in)(float);
  float (*half)(float) = nullptr;
};

constexpr std::array<Family, 10> kFamilies = {{
    {"Sine", [](float t) { return 1 - std::cos(t * kHalfTurn / 2); }},
    {"Quad", [](float t) { return t * t; }},
    {"Cubic", [](float t) { return t * t * t; }},
    {"Quart", [](float t) { return t * t * t * t; }},
    {"Quint", [](float t) { return t * t * t * t * t; }},
    {"Expo", [](float t) { return std::exp2(10 * (t - 1)); }},
    {"Circ", [](float t) { return 1 - std::sqrt(1 - t * t); }},
    {"Elastic", [](float t) { return Elastic(t, kElasticPeriod); },
     [](float t) { return Elastic(t, kElasticPeriod * 1.5f); }},
    {"Back", [](float t) { return Back(t, kBackOvershoot); }, [](float t) { return Back(t, kBackOvershoot * 1.525f); }},
    {"Bounce", Bounce},
}};

}  // namespace

float Evaluate(Ease ease, float t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  if (ease == Ease::Linear) return t;

  // Linear has no family, hence the 1. OutBack is 26, so index 25 gives family 25 / 3 = 8 (Back)
  // and direction 25 % 3 = 1 (Out).
  const size_t index = static_cast<size_t>(ease) - 1;
  const Family& family = kFamilies[index / kDirections.size()];
  const size_t direction = index % kDirections.size();
  if (direction == 0) return family.in(t);
  if (direction == 1) return 1 - family.in(1 - t);
  const auto half = family.half ? family.half : family.in;
  // InOutQuad at 0.75 takes the second branch: 1 - 0.5 * 0.5 / 2 = 0.875.
  return t < 0.5f ? half(2 * t) / 2 : 1 - half(2 - 2 * t) / 2;
}

std::optional<Ease> EaseByName(std::string_view name) {
  if (name == "Linear") return Ease::Linear;
  int value = 1;
  for (const Family& family : kFamilies) {
    for (const std::string_view direction : kDirections) {
      // "InOutBack" also starts with "In", but the remaining "OutBack" is no family, so the search
      // goes on to "InOut".
      if (name.starts_with(direction) && name.substr(direction.size()) == family.name) return static_cast<Ease>(value);
      ++value;
    }
  }
  return std::nullopt;
}

void ParseField(std::string_view text, Ease& value) {
  const std::optional<Ease> ease = EaseByName(text);
  if (!ease) throw InvalidArgument(fmt::format("'{}' is not an ease, such as Linear or OutBack", text));
  value = *ease;
}

}  // namespace zembrel
