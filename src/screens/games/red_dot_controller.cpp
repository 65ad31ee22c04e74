/*
 * Keeps red dots as child objects that are found by name, and the time of their last renewal as a
 * stored setting. TakeNewDay records the day as it answers, so a caller has to act on a true at
 * once: the next call that day gives false. The two delayed tasks reach the bottom control through
 * the same show and hide methods that serve other targets.
 */
#include "screens/games/red_dot_controller.h"

#include "engine/canvas/image.h"
#include "engine/core/date_time.h"
#include "engine/host/stored_settings.h"
#include "engine/scene/scene.h"

namespace zembrel::screens {
namespace {

constexpr auto kRenewedKey = "RedDotLastTime";
constexpr auto kDotName = "red-dot";
constexpr float kDotScale = 0.8f;
constexpr float kBottomInset = 10;
constexpr float kShowDelaySeconds = 0.2f;
// Longer than the show delay: with the two swapped, a hide would find no dot yet and the later
// show would leave one standing.
constexpr float kHideDelaySeconds = 0.3f;

}  // namespace

ZEMBREL_COMPONENT(CrossPromotePageRedDotController);

void CrossPromotePageRedDotController::Describe(Fields<CrossPromotePageRedDotController>& f) {
  f.Add(FIELD(bottomUI)).Add(FIELD(redDotSprite));
}

bool CrossPromotePageRedDotController::TakeNewDay() {
  auto& settings = Shared<StoredSettings>();
  const DateTime now = DateTime::Local(Time::Now());
  // The setting holds 32 bits; read without a sign they last beyond 2038.
  const std::int64_t renewedSeconds = static_cast<std::uint32_t>(settings.GetInt(kRenewedKey));
  // Both times are local, so the day turns at the player's midnight and not after 24 hours.
  if (now.DaysSince(DateTime::FromUnixMillis(renewedSeconds * 1000).ToLocalTime()) == 0) return false;
  settings.SetInt(kRenewedKey, static_cast<int>(now.UnixMillis() / 1000));
  return true;
}

void CrossPromotePageRedDotController::ShowRedDotOn(Object& target, float inset) const {
  // The lookup by name keeps a target at one dot. A dot that is found keeps its place, whatever
  // inset is passed now.
  if (const Ref<Object> known = target.Find(kDotName)) return known->SetActive(true);
  const Ref<Object> dot = Object::Create(kDotName, target);
  const Ref<Image> image = dot->Add<Image>();
  image->SetSprite(redDotSprite);
  image->SetNativeSize();
  image->SetRaycastTarget(false);
  dot->SetLocalScale(kDotScale);
  dot->SetAnchors(Vec2(1), Vec2(1));
  // From the top right corner, negative offsets lead inward: an inset of 10 gives (-10, -10).
  dot->SetAnchoredPosition(Vec2(-inset));
}

void CrossPromotePageRedDotController::HideRedDotFor(const Object& target) {
  // Gone rather than hidden: a dot comes back only on a new day, and is made again then.
  if (const Ref<Object> dot = target.Find(kDotName)) dot->DestroyNow();
}

Task<> CrossPromotePageRedDotController::ShowRedDotOnBottomUI() {
  co_await Delay(kShowDelaySeconds);
  ShowRedDotOn(*bottomUI, kBottomInset);
}

Task<> CrossPromotePageRedDotController::HideRedDotForBottomUI() {
  co_await Delay(kHideDelaySeconds);
  HideRedDotFor(*bottomUI);
}

}  // namespace zembrel::screens
