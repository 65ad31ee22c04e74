/*
 * Runs the falling-ball game: a base class holds one run's floors, ball, camera and events, and
 * four modes supply the floors. Sibling order under floorGroup is the order of the tower, from the
 * top down, and topFloor is the floor the ball meets next. As the ball falls below crossJudgePosY
 * plus an offset, PassFloor scores, moves both on and adds a floor at the bottom; a contact
 * instead goes by its tag to a rebound, a smash, a failure or the destination. FirstRun must
 * record the start positions before Reset or Relive can use them.
 */
#include "minigames/spindrel/game_play.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdint>

#include "engine/assets/assets.h"
#include "engine/async/scheduler.h"
#include "engine/async/wait.h"
#include "engine/canvas/image.h"
#include "engine/core/int_range.h"
#include "engine/core/log.h"
#include "engine/core/random.h"
#include "engine/core/shared.h"
#include "engine/physics/rigid_body.h"
#include "engine/scene/object_tweens.h"
#include "minigames/spindrel/audio_service.h"
#include "minigames/spindrel/ball.h"
#include "minigames/spindrel/level_design.h"

namespace zembrel::spindrel {
namespace {

constexpr float kBreakupForce = 10;
constexpr float kBreakupAngularScale = 1.5f;
constexpr float kCameraSettleSeconds = 0.3f;
constexpr int kTurboFloorsAtLevelZero = 20;
constexpr int kTurboMostFloors = 40;

void SetMainColor(const Ref<Object>& object, Color color) {
  if (!object) return;
  // Inactive children are included, so parts that are hidden now have the right colour when they
  // are shown.
  for (const auto& modifier : object->GetAllInChildren<MaterialPropertyBlockModifier>(Inactive::Include)) {
    modifier->SetMainColor(color);
  }
}

}  // namespace

ZEMBREL_COMPONENT(LevelGamePlay);
ZEMBREL_COMPONENT(TurboLevelGamePlay);
ZEMBREL_COMPONENT(EndlessGamePlay);
ZEMBREL_COMPONENT(TurboEndlessGamePlay);

void AbstractBaseGamePlay::Describe(Fields<AbstractBaseGamePlay>& f) {
  f.Add(FIELD(floorGap))
      .Add(FIELD(maxExistFloor))
      .Add(FIELD(ballStopSpeedUpThreshold))
      .Add(FIELD(comboCntPerPowerHit))
      .Add(FIELD(crossJudgeOffset))
      .Add(FIELD(camera))
      .Add(FIELD(ball))
      .Add(FIELD(cylinder))
      .Add(FIELD(floorGroup))
      .Add(FIELD(topFloorPos))
      .Add(FIELD(touchRotate))
      .Add(FIELD(topFloorOrigin))
      .Add(FIELD(colorTheme))
      .Add(FIELD(background))
      .Add(FIELD(bgParticleRoot))
      .Add(FIELD(floorRotator));
}

void AbstractBaseGamePlay::OnEnable() {
  // The ball may have fallen while the menu was up, as far as the first floor, where no new contact bounces it: the
  // first run starts it from the scene's start, as every later one does.
  if (!haveStarted) ball->PlaceAtStart();
  ball->GetObject().SetActive(true);
  // Bound while the mode is enabled and cleared in OnDisable, so one ball can serve several modes
  // without reporting to an idle one.
  ball->onCollisionEnter = [this](const Contact& contact) { OnBallCollisionEnter(contact); };
  SetRunEnabled(true);
  // On the first enable the start positions are not recorded yet; FirstRun builds that tower, and
  // later enables build theirs here.
  if (haveStarted) {
    RandomColorTheme();
    InitFloors();
  }
}

void AbstractBaseGamePlay::OnFirstFrame() { FirstRun(); }

// Runs once, on the mode's first frame. The positions read here are what ResetBallPos later
// restores and what SyncCameraPos measures from, so they must be taken before anything moves the
// camera or the cylinder.
void AbstractBaseGamePlay::FirstRun() {
  haveStarted = true;
  // The pieces of a broken floor fly past the ball, the floors and one another.
  MeetNothingInFlight();
  // Where the first run started it, some steps before this first frame of the mode.
  ballOriginPos = ball->StartPosition();
  cylinderOriginPos = cylinder->WorldPosition();
  cameraOriginPos = camera->WorldPosition();
  if (const Ref<Object> mesh = ball->GetObject().Find("Mesh")) ballOriginScale = mesh->LocalScale();
  // The first floor is a fixed object of the scene: recycling only hides it.
  topFloorRecycle =
      topFloorOrigin->OnRecycle().Subscribe([](const Ref<Floor>& floor) { floor->GetObject().SetActive(false); });
  floorRotator->Init(*this);
  RandomColorTheme();
  InitFloors();
  LogInfo("AbstractBaseGamePlay  Start  _ballOriginPos: {} {} {}", ballOriginPos.x, ballOriginPos.y, ballOriginPos.z);
}

void AbstractBaseGamePlay::OnDisable() {
  if (ball) ball->onCollisionEnter = nullptr;
  // Reset comes before the switch-off because it ends by enabling the run again; in the other
  // order the mode would stay playing while disabled. Before FirstRun there is nothing recorded to
  // reset to.
  if (haveStarted) Reset();
  SetRunEnabled(false);
  if (ball) ball->GetObject().SetActive(false);
  if (bgParticleRoot) {
    for (const Ref<Object>& child : bgParticleRoot->Children()) child->SetActive(false);
  }
}

void AbstractBaseGamePlay::OnDestroy() { pendingResult.Cancel(); }

void AbstractBaseGamePlay::OnFixedStep() {
  if (ball && ball->IsEnabled() && haveStarted) CheckCrossFloor();
}

void AbstractBaseGamePlay::OnLateUpdate() {
  if (!cameraFollow) return;
  // Camera and cylinder move by the ball's own step since the last frame: a fall from 10 to 9.4
  // lowers both by 0.6, and their distance to the ball stays the same.
  const float y = ball->GetObject().WorldPosition().y;
  const Vec3 d(0, y - lastBallPosY, 0);
  camera->SetWorldPosition(camera->WorldPosition() + d);
  cylinder->SetWorldPosition(cylinder->WorldPosition() + d);
  lastBallPosY = y;
}

void AbstractBaseGamePlay::Play() {
  LogInfo("AbstractBaseGamePlay  Play");
  SetRunEnabled(true);
}

void AbstractBaseGamePlay::SetRunEnabled(bool flag) {
  LogInfo("Game SetEnabled: {}", flag ? "True" : "False");
  // Kept as well as passed on, because floors created later take their state from it in
  // LoadNextFloor, and contacts are ignored while it is false.
  playing = flag;
  if (touchRotate) touchRotate->SetEnabled(flag);
  if (ball) ball->SetEnabled(flag);
  if (!floorGroup) return;
  for (const Ref<Floor>& floor : floorGroup->GetAllInChildren<Floor>()) floor->SetEnabled(flag);
}

void AbstractBaseGamePlay::InitFloors() {
  LogInfo("InitFloors");
  LoadTopFloor();
  LogInfo("_maxExistFloor: {}", maxExistFloor);
  // maxExistFloor is compared as a float, so a fraction counts as a whole floor: 7.5 gives 8.
  // These come on top of the fixed first floor.
  for (int n = 0; static_cast<float>(n) < maxExistFloor; ++n) LoadNextFloor();
  LogInfo("InitFloorsed");
}

void AbstractBaseGamePlay::LoadTopFloor() {
  floorRotator->Init(*this);
  topFloor = topFloorOrigin;
  Object& first = topFloor->GetObject();
  // LoadNextFloor hangs a new floor under the group's last child, so the first floor has to be
  // last before any other is added.
  first.SetAsLastSibling();
  first.SetWorldPosition(topFloorPos->WorldPosition());
  topFloor->ChangeColor(curColorGroup);
  first.SetActive(true);
  crossJudgePosY = topFloorPos->WorldPosition().y;
}

void AbstractBaseGamePlay::LoadNextFloor() {
  const Ref<Floor> floor = CreateFloor();
  if (!floor) return;
  // Counted after the null test, so the number covers floors really created. The fixed first floor
  // is not among them.
  ++floorSerialNum;
  // Read before the new floor joins the group, or the floor would be measured from itself. With a
  // gap of 3 and the last floor at -6, the new one goes to -9.
  const Vec3 last = LastChild(*floorGroup)->WorldPosition();
  Object& object = floor->GetObject();
  object.SetParent(floorGroup, KeepPose::Local);
  object.SetWorldPosition({last.x, last.y - floorGap, last.z});
  object.SetWorldRotation(QuatFromEuler(Vec3(0, floorRotator->GetRotation(*this, floorSerialNum), 0)));
  floor->ChangeColor(curColorGroup);
  floor->SetEnabled(playing);
}

bool AbstractBaseGamePlay::CheckCrossFloor() {
  const float judge = crossJudgePosY + crossJudgeOffset;
  if (!(ball->GetObject().WorldPosition().y < judge)) return false;
  PassFloor(judge);
  return true;
}

// Moves the run past one line. OnBallFalling goes first: it raises the combo that the score uses
// and adds a floor while crossJudgePosY still holds the old line, from which the camera starts to
// follow.
void AbstractBaseGamePlay::PassFloor(float judge) {
  OnBallFalling();
  ball->OnCrossFloorPos();
  float line;
  if (!topFloor) {
    // With no next floor known, the line goes to the last child of the group.
    line = LastChild(*floorGroup)->WorldPosition().y;
  } else if (judge - topFloor->GetObject().WorldPosition().y >= floorGap) {
    // The floor the ball stood on was smashed; the line moves to the next without a score.
    line = topFloor->GetObject().WorldPosition().y;
  } else {
    ball->PlayCrossFloorSound();
    const Ref<Floor> passed = topFloor;
    passed->Breakup(kBreakupForce, kBreakupAngularScale);
    TriggerScoreEv(CalculateScore(score, comboCnt), comboCnt);
    topFloor = NextFloorOf(passed);
    // With no floor below, the line still goes down by one gap, so the same height is not counted
    // again at the next step.
    line = topFloor ? topFloor->GetObject().WorldPosition().y : crossJudgePosY - floorGap;
  }
  crossJudgePosY = line;
}

// The ball moves only up and down, so a gap's edge that it touches with its side would hold it up like a floor. A touch
// counts as a pass only where no active sector of the next floor lies under the ball's centre. Otherwise the touch
// stands, and its sector's tag decides: a ball that lands beside the seam of two sectors touches both, and the first
// it touches decides, whichever lies under its centre.
bool AbstractBaseGamePlay::GrazesGap(const Ref<Object>& touched) const {
  // Just a sector directly under the expected floor can be grazed; a touch on anything else keeps
  // its effect.
  if (!touched->Get<Sector>() || !topFloor || touched->Parent() != &topFloor->GetObject()) return false;
  const Vec3 at = ball->GetObject().WorldPosition();
  for (const Ref<Object>& piece : topFloor->GetObject().Children()) {
    const Ref<Sector> sector = piece->IsActive() ? piece->Get<Sector>() : nullptr;
    if (!sector) continue;
    // The ball's centre is taken into the piece's own space, so the tower's current turn is
    // already accounted for. A local point at x 0 and z -1 gives an angle of 90 degrees.
    const Vec3 centre = piece->WorldToLocal(at);
    if (sector->Covers(std::atan2(-centre.z, centre.x) * kRadToDeg)) return false;
  }
  return true;
}

// Called once for each line passed, scored or not. Both thresholds are checked after the count
// goes up: with comboCntPerPowerHit at 3, the third line in a row starts god mode. A floor added
// per line keeps the tower supplied below the ball.
void AbstractBaseGamePlay::OnBallFalling() {
  ++comboCnt;
  ++crossFloorCnt;
  if (static_cast<float>(comboCnt) >= ballStopSpeedUpThreshold) ball->StopAccelerate();
  if (static_cast<float>(comboCnt) >= comboCntPerPowerHit) ball->GodMode();
  LoadNextFloor();
  StartCameraFlollow(crossJudgePosY);
}

void AbstractBaseGamePlay::StartCameraFlollow(float posY) {
  // Later lines of the same fall return here; resetting lastBallPosY in mid-fall would make the
  // camera jump.
  if (cameraFollow) return;
  cameraFollow = true;
  // Starting from the line and not from the ball lets the first late update also cover what the
  // ball has already fallen below it.
  lastBallPosY = posY;
}

Ref<Floor> AbstractBaseGamePlay::NextFloorOf(const Ref<Floor>& floor) const {
  const Ref<Object> next = floor ? NextSibling(floor->GetObject()) : nullptr;
  // Null at the end of the group, and also where the next sibling carries no Floor component.
  return next ? next->Get<Floor>() : nullptr;
}

void AbstractBaseGamePlay::OnBallCollisionEnter(const Contact& contact) {
  const Ref<Object>& other = contact.other;
  if (!other || !other->Parent() || !playing) return;
  // A contact may arrive before the fixed step has noticed the crossing, so the line is checked
  // here first. Otherwise the touch would be judged against a floor the ball has already left.
  bool through = CheckCrossFloor();
  if (!through && GrazesGap(other)) {
    PassFloor(crossJudgePosY + crossJudgeOffset);
    through = true;
  }
  if (through) {
    // Below the line, or on a gap's edge, a touch does not count: the ball falls on as it did.
    ball->ChangeSpeed(contact.relativeVelocity - ball->Body()->Velocity());
    return;
  }
  const std::string& tag = other->Tag();
  if (tag == kSafeSectorTag) {
    OnHitSafeSector(other);
  } else if (tag == kDangerSectorTag) {
    OnHitDangerSector(other);
  } else if (tag == kDestinationTag) {
    OnHitDestination(other);
  }
}

void AbstractBaseGamePlay::OnHitSafeSector(const Ref<Object>& sector) {
  SyncCameraPos(sector->WorldPosition().y, {});
  if (CanPowerHit()) return PowerHit(sector);
  // A landing ends the streak, so the next floor passed scores as combo 1.
  comboCnt = 0;
  ball->Rebound(false);
}

void AbstractBaseGamePlay::OnHitDangerSector(const Ref<Object>& sector) {
  SyncCameraPos(sector->WorldPosition().y, {});
  if (CanPowerHit()) return PowerHit(sector);
  comboCnt = 0;
  PlaySound(ball->DeathSound());
  Pause();
  // The end event goes out at once, so listeners can store the score, while the fail event waits
  // for the length of the death sound.
  TriggerEndEv();
  FailAfter(ball->DeathSound().Length()).Forget();
}

void AbstractBaseGamePlay::PowerHit(const Ref<Object>& sector) {
  // The ball still has to cross the smashed floor's line, and OnBallFalling adds 1 there. Starting
  // from -1 makes that 0, so the smash does not count towards the new streak.
  comboCnt = -1;
  ball->NormalMode();
  if (const Ref<Floor> floor = sector->Parent()->Get<Floor>()) {
    floor->Breakup(curColorGroup.ball, kBreakupForce, kBreakupAngularScale);
    // Passes the broken floor over, so that neither a later touch nor PassFloor takes it as the
    // next one. crossJudgePosY stays behind on purpose for PassFloor to catch up.
    topFloor = NextFloorOf(floor);
  }
  ball->Rebound(true);
}

Task<> AbstractBaseGamePlay::FailAfter(float seconds) {
  // At most one delayed failure is pending. Reset cancels it too, so a failure from the old run
  // does not reach the new one.
  pendingResult.Cancel();
  pendingResult = CancellationSource::Linked(DestroyToken());
  co_await Delay(seconds, pendingResult.Token());
  TriggerFailEv();
}

void AbstractBaseGamePlay::OnHitDestination(const Ref<Object>& destination) {
  ball->NormalMode();
  Pause();
  // Finish goes before End: the panel writes level and best together on the first, and the second
  // then finds the best already stored.
  TriggerFinishEv();
  TriggerEndEv();
  const auto win = [this] { TriggerWinEv(); };
  // The short form of SyncCameraPos drops its callback when the camera is not following, so the
  // win has to be raised directly in that case.
  if (cameraFollow) {
    SyncCameraPos(destination->WorldPosition().y, true, win);
  } else {
    win();
  }
}

void AbstractBaseGamePlay::SyncCameraPos(float posY, bool withTween, std::function<void()> finishCb) {
  // Both targets keep the distance to posY that they had to the first floor at the start. With
  // that floor at 0 and the camera first at 5, a posY of -12 puts the camera at -7.
  const float offset = posY - topFloorPos->WorldPosition().y;
  const float cameraY = cameraOriginPos.y + offset;
  const float cylinderY = cylinderOriginPos.y + offset;
  if (withTween) {
    cameraTween = TweenY(camera, Space::World, cameraY, kCameraSettleSeconds).SetOwner(this);
    if (finishCb) cameraTween.OnComplete(std::move(finishCb));
    cylinderTween = TweenY(cylinder, Space::World, cylinderY, kCameraSettleSeconds);
  } else {
    const Vec3 at = camera->WorldPosition();
    camera->SetWorldPosition({at.x, cameraY, at.z});
    const Vec3 pole = cylinder->WorldPosition();
    cylinder->SetWorldPosition({pole.x, cylinderY, pole.z});
    if (finishCb) finishCb();
  }
  // Following stops as soon as the tween starts, or OnLateUpdate would move the same objects
  // against it.
  cameraFollow = false;
  lastBallPosY = 0;
}

void AbstractBaseGamePlay::SyncCameraPos(float posY, std::function<void()> finishCb) {
  if (cameraFollow) SyncCameraPos(posY, true, std::move(finishCb));
}

void AbstractBaseGamePlay::RandomColorTheme() {
  // Without a theme list the colours of the last run stay in use.
  if (!colorTheme || colorTheme->items.empty()) return;
  curColorGroup = Shared<Random>().Pick(colorTheme->items);
  ApplyColors();
}

void AbstractBaseGamePlay::ApplyColors() {
  if (curColorGroup.background && background) background->SetSprite(curColorGroup.background);
  if (curColorGroup.particle && bgParticleRoot) {
    const std::string name = curColorGroup.particle->Name() + "_clone";
    // A clone is found again by its name, so a theme drawn a second time reuses its effect instead
    // of adding another.
    Ref<Object> effect = FindParticle(name);
    if (!effect) {
      effect = curColorGroup.particle->Clone(bgParticleRoot);
      effect->SetName(name);
      effect->SetActive(true);
    }
    // Where the template stands in the world, read as a point of the backdrop's own space.
    if (background) {
      effect->SetWorldPosition(background->GetObject().LocalToWorld(curColorGroup.particle->WorldPosition()));
    }
  }
  SetMainColor(cylinder, curColorGroup.cylinder);
  ball->SetColor(curColorGroup.ball);
}

// Searching also switches: the child with the name is turned on and the others off, so the effect
// of the last theme disappears even when nothing matches.
Ref<Object> AbstractBaseGamePlay::FindParticle(const std::string& name) {
  Ref<Object> found;
  for (const Ref<Object>& child : bgParticleRoot->Children()) {
    const bool match = child->Name() == name;
    child->SetActive(match);
    if (match) found = child;
  }
  return found;
}

void AbstractBaseGamePlay::Reset() {
  floorSerialNum = 0;
  floorRotator->Reset();
  // Pending results and tweens are stopped before the positions go back; a tween still running
  // would pull the camera away from its start.
  pendingResult.Cancel();
  cameraTween.Kill();
  cylinderTween.Kill();
  cameraFollow = false;
  comboCnt = 0;
  crossFloorCnt = 0;
  SetRunEnabled(true);
  ResetBallPos();
  ClearFloors();
  TriggerResetEv();
}

void AbstractBaseGamePlay::ShowFirstFloor() {
  Object& first = topFloorOrigin->GetObject();
  first.SetWorldPosition(topFloorPos->WorldPosition());
  topFloorOrigin->ChangeColor(curColorGroup);
  first.SetActive(true);
}

void AbstractBaseGamePlay::ResetBallPos() {
  LogInfo("ResetBallPos And Ball Pause");
  ball->NormalMode();
  ball->Pause();
  ball->GetObject().SetWorldPosition(ballOriginPos);
  if (const Ref<Object> mesh = ball->GetObject().Find("Mesh")) mesh->SetLocalScale(ballOriginScale);
  floorGroup->SetLocalRotation(Vec3(0));
  cylinder->SetWorldPosition(cylinderOriginPos);
  camera->SetWorldPosition(cameraOriginPos);
}

void AbstractBaseGamePlay::ClearFloors() {
  for (const Ref<Floor>& floor : floorGroup->GetAllInChildren<Floor>()) {
    // Floors that are already inactive are skipped, so a floor is not recycled a second time.
    if (floor && floor->GetObject().IsActive()) floor->Recycle();
  }
}

// The old floors are cleared and the new tower stands before the frame is awaited. The ball,
// paused by Reset, is released after that.
Task<> AbstractBaseGamePlay::Replay() {
  Reset();
  InitFloors();
  co_await NextFrame(DestroyToken());
  ball->Reset();
}

// Puts the fixed first floor back, one gap above the floor where the ball failed, and lets the run
// go on from there with its score. With a gap of 3 and topFloor at -12, the first floor goes to
// -9.
Task<> AbstractBaseGamePlay::Relive() {
  LogInfo("Game Relive");
  floorRotator->Reset();
  // The floor put in will be passed like any other and raise the count again; without this step
  // Percent would run ahead by one at each revive.
  --crossFloorCnt;
  const float y = (topFloor ? topFloor->GetObject().WorldPosition().y : crossJudgePosY) + floorGap;
  crossJudgePosY = y;
  SyncCameraPos(y, false, {});
  floorGroup->SetWorldRotation(Quat(1, 0, 0, 0));
  Object& first = topFloorOrigin->GetObject();
  if (topFloor && topFloor != topFloorOrigin) {
    const int index = topFloor->GetObject().SiblingIndex();
    // The first floor must end up directly before topFloor in sibling order, as NextFloorOf relies
    // on it. Taken from an earlier place, it shifts the rest down by one: from place 2 with
    // topFloor at 5, it goes to 4 and topFloor is at 5 again.
    first.SetSiblingIndex(first.SiblingIndex() < index ? index - 1 : index);
  }
  topFloor = topFloorOrigin;
  first.SetWorldPosition({0, y, 0});
  topFloor->ChangeColor(curColorGroup);
  first.SetActive(true);
  const Vec3 at = ball->GetObject().WorldPosition();
  // Keeps the starting height above the first floor: a ball that began 2 above it is placed at -7
  // when the floor is at -9.
  ball->GetObject().SetWorldPosition({at.x, ballOriginPos.y - topFloorPos->WorldPosition().y + y, at.z});
  co_await NextFrame(DestroyToken());
  // Home may have switched the mode off in the frame waited: the run stays off behind the menu.
  if (!IsEnabled()) co_return;
  ball->Reset();
  Play();
}

void AbstractBaseLevelGamePlay::Describe(Fields<AbstractBaseLevelGamePlay>& f) {
  f.Base<AbstractBaseGamePlay>().Add(FIELD(endFloorOrigin)).Add(FIELD(curLevelId));
}

// The level id doubles as the base score, so a floor passed with combo 1 on level 3 is worth 3
// points.
void AbstractBaseLevelGamePlay::SetCurLevelId(int value) { SetBaseScore(curLevelId = value); }

float AbstractBaseLevelGamePlay::Percent() const {
  // The added 1 stands for the fixed first floor, which is crossed too but is not in MaxFloorNum.
  // A level of 20 floors is full at 21 crossings.
  return static_cast<float>(CrossFloorCnt()) / static_cast<float>(MaxFloorNum() + 1);
}

void AbstractBaseLevelGamePlay::NextLevel() {
  // Set before Replay, whose InitFloors makes the factory from the current id.
  SetCurLevelId(SaturatedSum(CurLevelId(), 1));
  RandomColorTheme();
  Replay().Forget();
}

void AbstractBaseLevelGamePlay::Reset() {
  AbstractBaseGamePlay::Reset();
  // The end floor has to be hidden between runs because LoadEndFloor does nothing while it is
  // active; it would stay at the old tower's foot.
  if (endFloorOrigin) endFloorOrigin->SetActive(false);
}

void AbstractBaseLevelGamePlay::InitFloors() {
  // A new supply for the run, made before the base class starts drawing floors from it.
  floorFactory = CreateFactory();
  AbstractBaseGamePlay::InitFloors();
}

Ref<Floor> AbstractBaseLevelGamePlay::CreateFloor() {
  // No floor from the supply means that the level is used up, and the destination is hung below
  // the last one.
  if (const Ref<Floor> floor = floorFactory ? floorFactory() : nullptr) return floor;
  LoadEndFloor();
  return nullptr;
}

int AbstractBaseLevelGamePlay::CalculateScore(int baseScore, int combo) { return TriangularScore(baseScore, combo); }

// A table may hold levels of up to 10,000 floors: a long fall on a high one would overflow the product.
int AbstractBaseLevelGamePlay::TriangularScore(int baseScore, int combo) {
  // Combo 1, 2 and 3 multiply the base by 1, 3 and 6, and combo 0 gives nothing. At combo 10,000
  // the factor is 50,005,000, which on level 100 passes the int range and is clamped.
  return ClampToInt(std::int64_t{baseScore} * ((std::int64_t{combo} * (combo + 1)) / 2));
}

void AbstractBaseLevelGamePlay::LoadEndFloor() {
  if (!endFloorOrigin || endFloorOrigin->IsActive()) return;
  const Vec3 last = LastChild(*floorGroup)->WorldPosition();
  endFloorOrigin->SetWorldPosition({last.x, last.y - floorGap, last.z});
  // Moved to the end after the last child has been read, so that the destination is not measured
  // from itself.
  endFloorOrigin->SetAsLastSibling();
  endFloorOrigin->SetActive(true);
  SetMainColor(endFloorOrigin, curColorGroup.destination);
}

void LevelGamePlay::Describe(Fields<LevelGamePlay>& f) { f.Base<AbstractBaseLevelGamePlay>().Add(FIELD(levelDesign)); }

void LevelGamePlay::LoadLevels() { levelDesign->LevelItems(); }

void LevelGamePlay::SetCurLevelId(int value) {
  // Past the table's end the last level is played again: with 50 levels, 51 becomes 50, and the
  // base score is held there too.
  AbstractBaseLevelGamePlay::SetCurLevelId(std::min(value, levelDesign->LevelNum()));
}

int LevelGamePlay::MaxFloorNum() const { return levelDesign->GetLevelFloorNum(CurLevelId()); }

FloorSupply LevelGamePlay::CreateFactory() {
  return [factory = levelDesign->CreateFactory(CurLevelId())] { return factory->Create(); };
}

void TurboLevelGamePlay::Describe(Fields<TurboLevelGamePlay>& f) {
  f.Base<AbstractBaseLevelGamePlay>().Add(FIELD(factory));
}

int TurboLevelGamePlay::FloorsOfLevel(int level) {
  // Halves round to the even number: levels 1, 3 and 5 give 20, 22 and 22 floors. The cap of 40 is
  // reached at level 39.
  return std::min(RoundHalfToEven(level / 2.0) + kTurboFloorsAtLevelZero, kTurboMostFloors);
}

void TurboLevelGamePlay::SetCurLevelId(int value) {
  AbstractBaseLevelGamePlay::SetCurLevelId(value);
  maxFloorNum = FloorsOfLevel(value);
}

FloorSupply TurboLevelGamePlay::CreateFactory() {
  return [factory = factory] { return factory->Create(); };
}

Ref<Floor> TurboLevelGamePlay::CreateFloor() {
  // The length is held here by the serial number, which counts created floors, and not by the
  // supply running out.
  if (floorSerialNum < maxFloorNum) return AbstractBaseLevelGamePlay::CreateFloor();
  LoadEndFloor();
  return nullptr;
}

void TurboLevelGamePlay::InitFloors() {
  // Set before the floors are built, as they take their colours from the group, and again for each
  // tower, since a newly drawn theme replaces the group.
  curColorGroup.dangerSector = kTurboDangerColor;
  AbstractBaseLevelGamePlay::InitFloors();
}

void EndlessGamePlay::Describe(Fields<EndlessGamePlay>& f) {
  f.Base<AbstractBaseGamePlay>().Add(FIELD(endLessConfig)).Add(FIELD(levelDesign));
}

void EndlessGamePlay::LoadLevels() {
  // The list is read once and kept after it has passed the check below. A refused list leaves
  // levelIds empty, so a later call reads it again.
  if (levelIds.empty()) {
    std::vector<int> listed =
        ParseLevelList(Shared<Assets>().ReadText(endLessConfig), "The endless list " + endLessConfig);
    // The last level is drawn again and again: one of no floor would leave the ball falling past no tower for good.
    if (levelDesign->GetLevelFloorNum(std::clamp(listed.back(), 1, levelDesign->LevelNum())) < 1) {
      throw InvalidArgument(
          fmt::format("The endless list {} ends on level {}, which has no floor", endLessConfig, listed.back()));
    }
    levelIds = std::move(listed);
  }
  levelDesign->LevelItems();
}

void EndlessGamePlay::FirstRun() {
  // The list and its first factory must be there before the base class builds the tower.
  LoadLevels();
  UpdateFactory();
  AbstractBaseGamePlay::FirstRun();
}

// A factory of its own: a level run between two endless runs loads the table's with its level.
void EndlessGamePlay::UpdateFactory() { levelDesign->LoadFactory(floorFactory, levelIds[index]); }

Ref<Floor> EndlessGamePlay::CreateFloor() {
  // Nothing to build from where the list or the table was refused.
  if (!floorFactory) return nullptr;
  Ref<Floor> floor = floorFactory->Create();
  bool lastDrawnAgain = false;
  // An empty factory moves on to the next listed level. With levels 3 and 5, the tower runs
  // through 3, then 5, then 5 again without end. lastDrawnAgain lets the last level be reloaded
  // once per call; if even a fresh factory gives nothing, the loop stops instead of spinning.
  while (!floor) {
    if (index + 1 < levelIds.size()) {
      ++index;
    } else if (std::exchange(lastDrawnAgain, true)) {
      LogError("The last endless level {} gives no floor; the tower ends here", levelIds.back());
      return nullptr;
    }
    UpdateFactory();
    floor = floorFactory->Create();
  }
  return floor;
}

void EndlessGamePlay::Reset() {
  index = 0;
  // Back to the first listed level, before the next tower is built. An empty list has no entry 0
  // to load, so it is left alone.
  if (!levelIds.empty()) UpdateFactory();
  AbstractBaseGamePlay::Reset();
}

void TurboEndlessGamePlay::Describe(Fields<TurboEndlessGamePlay>& f) {
  f.Base<AbstractBaseGamePlay>().Add(FIELD(factory));
}

Ref<Floor> TurboEndlessGamePlay::CreateFloor() { return factory->Create(); }

void TurboEndlessGamePlay::InitFloors() {
  // Same order as in the turbo level mode: the colour has to be in the group before the first
  // floor reads it.
  curColorGroup.dangerSector = kTurboDangerColor;
  AbstractBaseGamePlay::InitFloors();
}

}  // namespace zembrel::spindrel
