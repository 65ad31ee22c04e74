/*
 * Splits one value into three star fills and gives each image its own, snapped to whole units of
 * that image's width.
 */
#include "minigames/kit/star_controller.h"

#include <cmath>

#include "engine/canvas/image.h"
#include "minigames/kit/screen_rules.h"

namespace zembrel::minigames {
namespace {

void ShowFill(const Ref<Image>& star, float fill) {
  if (!star) return;
  const float width = star->GetObject().Size().x;
  // At width 50, a fill of 0.333 becomes 17 / 50 = 0.34; a width below 1 skips the division, which
  // zero would break.
  star->SetFillAmount(width >= 1 ? std::round(fill * width) / width : fill);
}

}  // namespace

ZEMBREL_COMPONENT(StarController);

void StarController::Describe(Fields<StarController>& f) { f.Add(FIELD(star1)).Add(FIELD(star2)).Add(FIELD(star3)); }

void StarController::SetValue(float value) {
  _value = value;
  const auto [first, second, third] = StarFills(value);
  ShowFill(star1, first);
  ShowFill(star2, second);
  ShowFill(star3, third);
}

}  // namespace zembrel::minigames
