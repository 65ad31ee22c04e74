#include <nlohmann/json.hpp>

#include "drive/command.h"
#include "drive/monkey.h"
#include "drive/tower.h"
#include "drive/triples.h"
#include "engine/async/scheduler.h"
#include "engine/canvas/input.h"
#include "engine/core/errors.h"
#include "engine/scene/world.h"
#include "minigames/spindrel/game_play.h"

// Spindrel's tower, for tests and its automatic player, who turns the tower with a finger dragged across the screen.
namespace zembrel::drive {
namespace {

using spindrel::AbstractBaseGamePlay;
using spindrel::AbstractBaseLevelGamePlay;
using spindrel::Floor;

// The gap of the ball's width.
constexpr int kNarrowestGap = 20;
// Where the finger goes down: clear of the buttons, which come up lower on the screen after a run.
constexpr Vec2 kFingerHome{540, 1250};
// The finger lifts and starts again from home before it would leave this band.
constexpr float kLeftmost = 80;
constexpr float kRightmost = 1000;
// The farthest the finger moves in a frame, in pixels.
constexpr float kLongestStep = 36;
// Degrees the tower turns for a pixel dragged, as first guessed; the player learns the right figure as it drags.
constexpr float kFirstGuessOfTurn = -0.5f;
constexpr double kStartPatience = 5;

// The mode that the menu enabled.
Ref<AbstractBaseGamePlay> Mode() {
  const Ref<AbstractBaseGamePlay> any = World::Current().FindComponent<AbstractBaseGamePlay>();
  if (!any) return nullptr;
  for (const Ref<AbstractBaseGamePlay>& mode : any->GetObject().GetAll<AbstractBaseGamePlay>()) {
    if (mode->IsEnabled()) return mode;
  }
  return nullptr;
}

bool IsPlaying() {
  const Ref<AbstractBaseGamePlay> mode = Mode();
  return mode && mode->IsPlaying();
}

float Wrapped(float degrees) {
  const float turned = std::fmod(degrees + 180, 360.f);
  return (turned <= 0 ? turned + 360 : turned) - 180;
}

// The floor's own angle that stands under the ball.
float UnderTheBall(const Floor& floor) {
  return Wrapped(kBallAngle - spindrel::YawDegrees(floor.GetObject().WorldRotationQuat()));
}

Json Tower(const Call&) {
  const Ref<AbstractBaseGamePlay> mode = Mode();
  if (!mode) throw InvalidOperation("no mode of the tower is running");
  const auto* level = dynamic_cast<const AbstractBaseLevelGamePlay*>(mode.Get());
  const Ref<Floor> top = mode->TopFloor();
  const auto gap = top ? WidestGap(*top) : std::nullopt;
  const auto danger = top ? StillDanger(*top) : std::nullopt;
  return {{"playing", mode->IsPlaying()},     {"level", level ? Json(level->CurLevelId()) : Json()},
          {"floors", mode->CrossFloorCnt()},  {"under", top ? Json(UnderTheBall(*top)) : Json()},
          {"gap", gap ? Json(*gap) : Json()}, {"danger", danger ? Json(*danger) : Json()}};
}

// A finger on the screen that slides sideways, and lifts and comes down again at home when it nears an edge.
class Finger {
 public:
  explicit Finger(headless::HeadlessHost& host) : host(host) {}
  ~Finger() { Lift(); }

  void Slide(float dx) {
    if (!down || at.x + dx < kLeftmost || at.x + dx > kRightmost) {
      Lift();
      at = kFingerHome;
      Shared<Input>().PointerMove(kMouse, at);
      Shared<Input>().PointerDown(kMouse, at);
      down = true;
      host.Frames();
    }
    at.x += dx;
    Shared<Input>().PointerMove(kMouse, at);
  }

  void Lift() {
    if (!std::exchange(down, false)) return;
    Shared<Input>().PointerUp(kMouse, at);
    host.Frames();
  }

 private:
  headless::HeadlessHost& host;
  Vec2 at = kFingerHome;
  bool down = false;
};

// Turns each floor's gap under the ball as it comes, or carelessly a danger sector where the floor has one.
Json AutoSteer(const Call& call) {
  const bool carelessly = IsCareless(call, 1);
  for (const double end = Time::UnscaledSeconds() + kStartPatience; !IsPlaying();) {
    if (Time::UnscaledSeconds() >= end) return {{"floors", 0}, {"playing", false}};
    call.host.Frames();
  }
  const int floorsBefore = Mode()->CrossFloorCnt();
  Finger finger(call.host);
  float turnPerPixel = kFirstGuessOfTurn;
  for (const double end = Time::UnscaledSeconds() + call.Number(0); Time::UnscaledSeconds() < end && IsPlaying();) {
    const Ref<Floor> top = Mode()->TopFloor();
    const auto danger = top && carelessly ? StillDanger(*top) : std::nullopt;
    const auto aim = danger ? danger : top ? WidestGap(*top) : std::nullopt;
    if (!aim) {
      call.host.Frames();
      continue;
    }
    const float turn = Wrapped(UnderTheBall(*top) - *aim);
    const float dx = std::clamp(turn / turnPerPixel, -kLongestStep, kLongestStep);
    if (std::abs(dx) < 1) {
      call.host.Frames();
      continue;
    }
    const float before = UnderTheBall(*top);
    finger.Slide(dx);
    call.host.Frames();
    // The floor turned the other way round from under the ball: what it turned by tells the finger's reach.
    const float turned = IsPlaying() && Mode()->TopFloor() == top ? Wrapped(before - UnderTheBall(*top)) : 0;
    if (std::abs(turned) > 0.5f && std::abs(dx) >= 4) {
      turnPerPixel = std::copysign(std::clamp(std::abs(turned / dx), 0.05f, 5.f), turned / dx);
    }
  }
  finger.Lift();
  const Ref<AbstractBaseGamePlay> mode = Mode();
  return {{"floors", mode ? mode->CrossFloorCnt() - floorsBefore : 0}, {"playing", IsPlaying()}};
}

}  // namespace

std::optional<float> WidestGap(const Floor& floor) {
  const auto sectors = floor.GetObject().GetAllInChildren<spindrel::Sector>();
  const auto open = [&](int degrees) {
    return std::ranges::none_of(sectors,
                                [&](const auto& sector) { return sector->Covers(static_cast<float>(degrees)); });
  };
  int bestStart = -1;
  int bestLength = 0;
  for (int start = 0; start < 360; ++start) {
    if (!open(start) || open(start - 1)) continue;
    int length = 0;
    while (length < 360 && open(start + length)) ++length;
    if (length > bestLength) std::tie(bestStart, bestLength) = std::pair(start, length);
  }
  if (bestLength < kNarrowestGap) return std::nullopt;
  return Wrapped(static_cast<float>(bestStart) + static_cast<float>(bestLength) / 2);
}

std::optional<float> StillDanger(const Floor& floor) {
  for (const auto& sector : floor.GetObject().GetAllInChildren<spindrel::Sector>()) {
    if (sector->GetObject().Tag() == spindrel::kDangerSectorTag && !sector->GetObject().Get<spindrel::Rotator>()) {
      return Wrapped((sector->From() + sector->To()) / 2);
    }
  }
  return std::nullopt;
}

std::vector<Command> TowerCommands() {
  return {
      {"tower", "",
       "Spindrel's run: whether it plays, the level, floors passed, and the next floor's angle under the "
       "ball, gap and danger",
       Tower},
      {"autosteer", "SECONDS [careless]",
       "the automatic player of Spindrel: drags the next floor's gap under the ball until the run ends, or carelessly "
       "a danger sector",
       AutoSteer},
  };
}

}  // namespace zembrel::drive
