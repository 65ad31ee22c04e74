#pragma once

#include <optional>
#include <string_view>

namespace zembrel {

// The standard easing curves. After Linear they come in threes: in, out, in-out.
// clang-format off
enum class Ease {
  Linear,
  InSine, OutSine, InOutSine,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InQuart, OutQuart, InOutQuart,
  InQuint, OutQuint, InOutQuint,
  InExpo, OutExpo, InOutExpo,
  InCirc, OutCirc, InOutCirc,
  InElastic, OutElastic, InOutElastic,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
};
// clang-format on

// Eased progress at t: exactly 0 for t <= 0 and exactly 1 for t >= 1. Back and elastic overshoot in between.
float Evaluate(Ease ease, float t);

// The ease spelt as its enumerator ("OutBack"), or none.
std::optional<Ease> EaseByName(std::string_view name);
// Lets a template give an ease by that name.
void ParseField(std::string_view text, Ease& value);

}  // namespace zembrel
