#include "drive/navigation.h"

#include "drive/panels.h"
#include "engine/core/errors.h"
#include "engine/render/viewport.h"
#include "headless/gestures.h"
#include "headless/screen.h"

namespace zembrel::drive {
namespace {

constexpr float kCornerInset = 8;
constexpr double kSecondsBetweenTries = 0.25;

// The top left corner of the interface, where nothing stands. A row's menu or the keyboard closes on a tap there,
// which on a wide screen only the interface's middle takes: the bands at its sides are backdrop.
Vec2 EmptyCorner() {
  const Rect area = InterfaceArea(ScreenSize());
  return {area.min.x + kCornerInset, area.Max().y - kCornerInset};
}

// In the order of `buttons`. The last closes a row's menu or the keyboard, which have no button for that.
std::vector<Vec2> PointsOf(std::span<const char* const> buttons) {
  std::vector<Vec2> points;
  for (const char* name : buttons) {
    for (const headless::Sighting& button : headless::Matches(name)) {
      if (headless::IsTappable(*button.object)) points.push_back(headless::TapPoint(*button.object));
    }
  }
  points.push_back(EmptyCorner());
  return points;
}

}  // namespace

void TapAlong(headless::HeadlessHost& host, std::span<const char* const> buttons,
              const std::function<bool()>& hasArrived, const std::string& destination) {
  std::vector<Vec2> points;
  std::size_t choice = 0;
  for (double waited = 0; !host.RunUntil(hasArrived, kSecondsBetweenTries); waited += kSecondsBetweenTries) {
    if (waited > headless::HeadlessHost::kPatience) {
      throw TimedOut(fmt::format("found no way to {} from {}", destination, TopPanelName()));
    }
    const std::vector<Vec2> before = std::exchange(points, PointsOf(buttons));
    choice = points == before ? (choice + 1) % points.size() : 0;
    headless::Tap(host, points[choice]);
  }
}

}  // namespace zembrel::drive
