/*
 * Opens a house ad from a template, gives it the next ad's sprite and texts, and places its slot
 * where the caller asks. While the slot lies over a control, the group in `stepsAside` turns
 * transparent. That test runs at each placing and is repeated by the updates, since controls may
 * come and go under an ad that stays put.
 */
#include "platform/ads/house_ad_view.h"

#include "engine/canvas/camera.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/control.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/scene/templates.h"
#include "engine/scene/world.h"

namespace zembrel::platform {
namespace {

struct Ad {
  const char* sprite;
  const char* titleKey;
  const char* bodyKey;
};

constexpr Ad kAds[] = {
    {"calendar", "houseAdDailyTitle", "houseAdDailyBody"},
    {"shield", "houseAdClanTitle", "houseAdClanBody"},
    {"trophy_gold", "houseAdRanksTitle", "houseAdRanksBody"},
};

struct Rotation {
  size_t shown = 0;
};

constexpr double kCheckSeconds = 0.2;
// A control as tall as this is a backdrop that closes something, and stays easy to hit.
constexpr float kBackdropHeight = 1400;

bool CoversControl(const Rect& area) {
  return World::Current().Root().Search(Inactive::Skip, [&](const Object& object) {
    if (!object.GetPtr<Control>()) return false;
    const Rect control = ScreenRect(object);
    return control.Height() < kBackdropHeight && control.Overlaps(area);
  });
}

}  // namespace

ZEMBREL_COMPONENT(HouseAdView);

void HouseAdView::Describe(Fields<HouseAdView>& f) {
  f.Add(FIELD(slot));
  f.Add(FIELD(background));
  f.Add(FIELD(icon));
  f.Add(FIELD(title));
  f.Add(FIELD(body));
  f.Add(FIELD(progress));
  f.Add(FIELD(stepsAside));
}

Ref<HouseAdView> HouseAdView::Open(std::string_view templateName) {
  return Instantiate(templateName)->Get<HouseAdView>();
}

void HouseAdView::SetArea(const Rect& area) {
  slot->SetAnchors(Vec2(0), Vec2(0));
  slot->SetOffsets(area.min, area.Max());
  StepAsideFromControls();
}

void HouseAdView::SetArea(Vec2 anchor, Vec2 offset, Vec2 size) {
  slot->SetAnchors(anchor, anchor);
  // With the pivot at the anchor, anchor (1, 1) puts the ad's own top right corner on the
  // canvas's, so the ad extends inwards.
  slot->SetPivot(anchor);
  slot->SetSize(size);
  slot->SetAnchoredPosition(offset);
  StepAsideFromControls();
}

void HouseAdView::OnCreate() {
  // All views share the count, so ads opened in turn are 0, 1, 2, then 3 % 3 = 0 again.
  const Ad& ad = kAds[Shared<Rotation>().shown++ % std::size(kAds)];
  icon->SetSprite(ad.sprite);
  title->SetTextKey(ad.titleKey);
  body->SetTextKey(ad.bodyKey);
}

void HouseAdView::OnUpdate() {
  // Unscaled, so that the checks go on while a full-screen ad holds the time scale at 0.
  if (Time::UnscaledSeconds() >= nextCheck) StepAsideFromControls();
}

void HouseAdView::StepAsideFromControls() {
  nextCheck = Time::UnscaledSeconds() + kCheckSeconds;
  if (stepsAside) stepsAside->SetAlpha(CoversControl(ScreenRect(*slot)) ? 0 : 1);
}

}  // namespace zembrel::platform
