#pragma once

#include <memory>
#include <vector>

#include "engine/async/observable.h"
#include "engine/async/tween.h"
#include "engine/physics/physics_world.h"
#include "engine/scene/component.h"
#include "minigames/spindrel/color_theme.h"
#include "minigames/spindrel/floors.h"
#include "minigames/spindrel/rotators.h"

namespace zembrel {
class Image;
}

namespace zembrel::spindrel {

class Ball;
class FloorFactory;
class LevelDesign;

// The next floor of a level, or none once it is used up.
using FloorSupply = std::function<Ref<Floor>()>;

struct ScoreEvent {
  int score = 0;
  int comboCnt = 0;
};

// The events of a mode, which the panels listen to.
class AbstractGamePlay : public Component {
 public:
  Observable<> WinEv() const { return winEv; }
  Observable<> FailEv() const { return failEv; }
  Observable<ScoreEvent> ScoreEv() const { return scoreEv; }
  // The tower went back to its start: the mode was switched off, as Home does, or plays its level again. Whatever the
  // run left on the screen goes with it, whether or not it came to a result.
  Observable<> ResetEv() const { return resetEv; }
  // The ball has hit what ends the run, a danger sector or the destination; the result follows once the death sound
  // has played or the camera has settled. A run revived after its danger goes on scoring, and ends again later.
  Observable<> EndEv() const { return endEv; }
  // The ball has landed on the destination: the level is won, though its result waits for the camera. Comes just
  // before EndEv.
  Observable<> FinishEv() const { return finishEv; }

  virtual void Pause() = 0;
  virtual void Play() = 0;
  // The same mode and level again.
  virtual Task<> Replay() = 0;
  // Play goes on one floor above the floor the ball died on.
  virtual Task<> Relive() = 0;

  void TriggerWinEv() { winEv.Emit(); }
  void TriggerFailEv() { failEv.Emit(); }
  void TriggerScoreEv(int score, int comboCnt) { scoreEv.Emit({score, comboCnt}); }
  void TriggerResetEv() { resetEv.Emit(); }
  void TriggerEndEv() { endEv.Emit(); }
  void TriggerFinishEv() { finishEv.Emit(); }

 private:
  Subject<> winEv;
  Subject<> failEv;
  Subject<ScoreEvent> scoreEv;
  Subject<> resetEv;
  Subject<> endEv;
  Subject<> finishEv;
};

// The rules of the tower: a ball bounces on ring floors that the player turns, and falls through their gaps. A safe
// sector bounces it, a danger sector ends the run, the destination under a level's last floor wins it; four floors
// fallen in a row give a power hit that smashes the next floor landed on. It loads floors below the tower as the ball
// descends, keeps the camera on the ball and colours the run.
//
// The four modes sit together on the game-play object, each with its own references to the scene's ball, pole,
// camera, floor group and first floor; the main menu enables one of them for a run.
class AbstractBaseGamePlay : public AbstractGamePlay {
 public:
  static void Describe(Fields<AbstractBaseGamePlay>& f);

  void Pause() override { SetRunEnabled(false); }
  void Play() override;
  Task<> Replay() override;
  Task<> Relive() override;
  virtual void Reset();
  // Stands the tower's first floor whole at the top again, in the run's colours, for the menu to show behind it as it
  // does before any run. The mode's next enabling builds its tower from there.
  void ShowFirstFloor();
  // Reads what the mode's towers are built from, if it has not yet; throws when that is refused.
  virtual void LoadLevels() {}

  const Ref<Ball>& GetBall() const { return ball; }
  const Ref<Floor>& TopFloorOrigin() const { return topFloorOrigin; }
  const Ref<Floor>& TopFloor() const { return topFloor; }
  int CrossFloorCnt() const { return crossFloorCnt; }
  int ComboCnt() const { return comboCnt; }
  float CrossJudgePosY() const { return crossJudgePosY; }
  bool CanPowerHit() const { return comboCntPerPowerHit <= static_cast<float>(comboCnt); }
  bool IsFollowing() const { return cameraFollow; }
  // The camera and the pole follow the ball from posY on, unless they already follow it.
  void StartCameraFlollow(float posY);
  // Settles the camera and the pole on the floor at posY, as a landing does, only while they follow the ball; finishCb
  // runs when they have settled. Otherwise nothing happens, and finishCb never runs.
  void SyncCameraPos(float posY, std::function<void()> finishCb);
  void SetBaseScore(int value) { score = value; }
  const ColorGroup& CurColorGroup() const { return curColorGroup; }
  const Ref<Object>& FloorGroup() const { return floorGroup; }
  float FloorGap() const { return floorGap; }
  // Whether the run is moving: not paused, not after a result.
  bool IsPlaying() const { return playing; }

  // Runs the pass test now, as every fixed step does; true when the ball is below the line.
  bool CheckCrossFloor();
  void OnBallCollisionEnter(const Contact& contact);

 protected:
  void OnEnable() override;
  void OnFirstFrame() override;
  void OnDisable() override;
  void OnFixedStep() override;
  void OnLateUpdate() override;
  void OnDestroy() override;

  virtual void FirstRun();
  virtual int CalculateScore(int baseScore, int combo) = 0;
  virtual void InitFloors();
  virtual Ref<Floor> CreateFloor() = 0;

  // Runs or holds the ball, the touch rotation and the floors' moving parts.
  void SetRunEnabled(bool flag);
  void LoadTopFloor();
  void LoadNextFloor();
  void RandomColorTheme();
  void SyncCameraPos(float posY, bool withTween, std::function<void()> finishCb);
  void ClearFloors();

  float floorGap = 3;
  float maxExistFloor = 6;
  float ballStopSpeedUpThreshold = 2;
  float comboCntPerPowerHit = 4;
  float crossJudgeOffset = 0.15f;

  Ref<Object> camera;
  Ref<Ball> ball;
  Ref<Object> cylinder;
  Ref<Object> floorGroup;
  Ref<Object> topFloorPos;
  Ref<TouchRotate> touchRotate;
  Ref<Floor> topFloorOrigin;
  Ref<ColorTheme> colorTheme;
  Ref<Image> background;
  Ref<Object> bgParticleRoot;
  std::shared_ptr<AbstractFloorRotator> floorRotator;

  int floorSerialNum = 0;
  ColorGroup curColorGroup;

 private:
  void PassFloor(float judge);
  bool GrazesGap(const Ref<Object>& touched) const;
  void OnBallFalling();
  void OnHitSafeSector(const Ref<Object>& sector);
  void OnHitDangerSector(const Ref<Object>& sector);
  void OnHitDestination(const Ref<Object>& destination);
  void PowerHit(const Ref<Object>& sector);
  Task<> FailAfter(float seconds);
  void ResetBallPos();
  Ref<Floor> NextFloorOf(const Ref<Floor>& floor) const;
  Ref<Object> FindParticle(const std::string& name);
  void ApplyColors();

  Vec3 ballOriginPos{0};
  Vec3 cylinderOriginPos{0};
  Vec3 cameraOriginPos{0};
  Vec3 ballOriginScale{1};
  bool cameraFollow = false;
  float lastBallPosY = 0;
  int comboCnt = 0;
  float crossJudgePosY = 0;
  int crossFloorCnt = 0;
  int score = 1;
  Ref<Floor> topFloor;
  bool haveStarted = false;
  bool playing = false;
  // A fail waiting for the death sound, and the camera's settling before a win: leaving cancels both.
  CancellationSource pendingResult;
  Tween cameraTween;
  Tween cylinderTween;
  Subscription topFloorRecycle;
};

// A mode with a level number, an end floor and a floor factory.
class AbstractBaseLevelGamePlay : public AbstractBaseGamePlay {
 public:
  static void Describe(Fields<AbstractBaseLevelGamePlay>& f);

  int CurLevelId() const { return curLevelId; }
  virtual void SetCurLevelId(int value);
  virtual int MaxFloorNum() const = 0;
  float Percent() const;
  void NextLevel();
  void Reset() override;
  // A floor's score: the base score times 1, 3, 6, 10 ... for a combo of 1, 2, 3, 4 ..., at most an int's range.
  static int TriangularScore(int baseScore, int combo);

 protected:
  virtual FloorSupply CreateFactory() = 0;
  void InitFloors() override;
  Ref<Floor> CreateFloor() override;
  int CalculateScore(int baseScore, int combo) override;
  void LoadEndFloor();

  Ref<Object> endFloorOrigin;
  int curLevelId = 1;
  FloorSupply floorFactory;
};

// Floors from the level table.
class LevelGamePlay : public AbstractBaseLevelGamePlay {
 public:
  static void Describe(Fields<LevelGamePlay>& f);

  void LoadLevels() override;
  // Levels past the table's end play its last level.
  void SetCurLevelId(int value) override;
  int MaxFloorNum() const override;

 protected:
  FloorSupply CreateFactory() override;

 private:
  Ref<LevelDesign> levelDesign;
};

// Random floors, more with each level up to 40.
class TurboLevelGamePlay : public AbstractBaseLevelGamePlay {
 public:
  static void Describe(Fields<TurboLevelGamePlay>& f);
  static int FloorsOfLevel(int level);

  void SetCurLevelId(int value) override;
  int MaxFloorNum() const override { return maxFloorNum; }

 protected:
  FloorSupply CreateFactory() override;
  Ref<Floor> CreateFloor() override;
  void InitFloors() override;
  int CalculateScore(int baseScore, int) override { return baseScore; }

 private:
  Ref<TurboFloorFactory> factory;
  int maxFloorNum = 20;
};

// The listed levels one after another; the last is drawn again and again.
class EndlessGamePlay : public AbstractBaseGamePlay {
 public:
  static void Describe(Fields<EndlessGamePlay>& f);

  void Reset() override;
  void LoadLevels() override;
  const std::vector<int>& LevelIds() const { return levelIds; }

 protected:
  void FirstRun() override;
  Ref<Floor> CreateFloor() override;
  int CalculateScore(int baseScore, int) override { return baseScore; }

 private:
  void UpdateFactory();

  std::string endLessConfig;
  Ref<LevelDesign> levelDesign;
  std::vector<int> levelIds;
  size_t index = 0;
  std::shared_ptr<FloorFactory> floorFactory;
};

// Random floors without end.
class TurboEndlessGamePlay : public AbstractBaseGamePlay {
 public:
  static void Describe(Fields<TurboEndlessGamePlay>& f);

 protected:
  Ref<Floor> CreateFloor() override;
  void InitFloors() override;
  int CalculateScore(int baseScore, int) override { return baseScore; }

 private:
  Ref<TurboFloorFactory> factory;
};

inline constexpr Color kTurboDangerColor{1, 0, 0, 1};

}  // namespace zembrel::spindrel
