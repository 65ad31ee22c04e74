#include "drive/navigation.h"

#include "drive/panels.h"
#include "engine/core/errors.h"
#include "headless/gestures.h"
#include "headless/screen.h"

namespace zembrel::drive {
namespace {

constexpr Vec2 kEmptyCorner = {8, 1912};
constexpr double kSecondsBetweenTries = 0.25;

// In the order of `buttons`. The last closes a row's menu or the keyboard, which have no button for that.
std::vector<Vec2> PointsOf(std::span<const char* const> buttons) {
  std::vector<Vec2> points;
  for (const char* name : buttons) {
    for (const headless::Sighting& button : headless::Matches(name)) {
      if (headless::IsTappable(*button.object)) points.push_back(headless::TapPoint(*button.object));
    }
  }
  points.push_back(kEmptyCorner);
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
