/*
 * Turns a chest type into a skin and a graphic, then runs that graphic's animations. `Init` comes
 * first: it sets the kind by which `Graphic` picks the skeleton and starts `Entrance`, which runs
 * the drop, waits, and hands over to the hop loop. That chain goes on after `Init` has returned,
 * so `Stand` and `Open` reach it through two shared flags: `isJumpingLoop` ends a running loop,
 * and `settled` keeps one from starting.
 */
#include "minigames/droviq/screens/chest_display.h"

#include <array>

#include "engine/async/wait.h"
#include "engine/canvas/image.h"
#include "engine/scene/object_tweens.h"
#include "engine/sprites/skeleton_graphic.h"
#include "minigames/droviq/screens/screen_kit.h"

namespace zembrel::minigames::droviq {
namespace {

constexpr int kTypes = 54;
constexpr float kDropFrom = 500;
constexpr float kDropPeak = 600;
constexpr float kGrowSeconds = 0.5f;
constexpr float kRiseSeconds = 0.2f;
constexpr float kFallSeconds = 0.3f;
constexpr int kHopWaitMs = 1000;
constexpr float kHopSpeed = 0.7f;
constexpr int kOpenWaitMs = 1000;
constexpr int kDragon = 3;
constexpr int kFullOpen = 2;

// The position in the list is the type number, so an entry put in or taken out shifts the types
// after it: type 9 is `HalfOpenChest`, type 53 the dragon. One skin name may stand under two
// kinds, as `Chest_GoldenSword` does for type 29 (half-open) and type 30 (full-open).
const std::array<ChestTypeConverter::Chest, kTypes>& Chests() {
  static const std::array<ChestTypeConverter::Chest, kTypes> kChests{{
      {"BlueStripe", 0},
      {"Green_Strip", 0},
      {"PurpleStripe", 0},
      {"RedStripe", 0},
      {"StarBlue", 0},
      {"StarGreen", 0},
      {"StarGreen2", 0},
      {"StarRed", 0},
      {"", 0},
      {"HalfOpenChest", 1},
      {"Chest_BlueGoldenShield", 2},
      {"Chest_GoldenPlanet", 2},
      {"Chest_SilverRocket", 2},
      {"Chest_BlueSilver1", 2},
      {"Chest_BlueSilver2", 2},
      {"Chest_BlueSilverLogo", 1},
      {"Chest_BlueSilver2", 2},
      {"", 0},
      {"Chest_Copper", 1},
      {"Chest_CopperLogo", 1},
      {"Chest_CopperStar", 2},
      {"Chest_CyanBallGold", 2},
      {"Chest_CyanBallGold", 2},
      {"Chest_CyanCopper", 2},
      {"Chest_FlyingShield", 2},
      {"Chest_FlyingBall", 1},
      {"Chest_FlyingStar", 2},
      {"Chest_GoldenRedStar", 2},
      {"Chest_GoldenShield", 2},
      {"Chest_GoldenSword", 1},
      {"Chest_GoldenSword", 2},
      {"", 0},
      {"", 0},
      {"Chest_Lightning", 2},
      {"Chest_Nut", 2},
      {"Chest_PuperCroownSilver", 2},
      {"Chest_PurpleSilver", 2},
      {"Chest_RedBottle", 1},
      {"Chest_RhombJewel", 2},
      {"Chest_SilverAnchor", 2},
      {"Chest_SkyBlueCopper", 2},
      {"Chest_WoodBronze", 2},
      {"Chest_WoodBronze", 1},
      {"", 0},
      {"Chest_SilverShield", 2},
      {"Chest_SilverStar", 2},
      {"", 0},
      {"Chest_WoodCopper", 2},
      {"Chest_WoodCopper2", 2},
      {"", 0},
      {"Chest_GoldenArrow", 2},
      {"Chest_WoodSilver2", 1},
      {"Chest_WoodSilver3", 2},
      {"Chest_Dragon", 3},
  }};
  return kChests;
}

}  // namespace

ChestTypeConverter::Chest ChestTypeConverter::Convert(int type) {
  return type >= 0 && type < kTypes ? Chests()[type] : Chest{};
}

ZEMBREL_COMPONENT(ChestSkeletalController);

void ChestSkeletalController::Describe(Fields<ChestSkeletalController>& f) {
  f.Add(FIELD(box)).Add(FIELD(halfOpenChest)).Add(FIELD(fullOpenChest)).Add(FIELD(dragonChest));
}

SkeletonGraphic& ChestSkeletalController::Graphic() const {
  // The order here is the numbering of `kind`, 0 to 3; `at` throws on a number beyond it.
  const std::array graphics{box, halfOpenChest, fullOpenChest, dragonChest};
  return *graphics.at(_type);
}

void ChestSkeletalController::Init(int chestType) {
  const ChestTypeConverter::Chest chest = ChestTypeConverter::Convert(chestType);
  _skinName = chest.skin;
  _type = chest.kind;
  settled = false;
  SkeletonGraphic& graphic = Graphic();
  // Active first: a skeleton is read when its object first runs. A type that names no skin shows the graphic's own
  // look.
  graphic.GetObject().SetActive(true);
  if (_type != kDragon && !_skinName.empty()) graphic.Player().SetSkin(_skinName);
  graphic.Player().SetToSetupPose();
  Entrance(DestroyToken()).Forget();
}

Task<> ChestSkeletalController::Entrance(CancellationToken token) {
  co_await Jump();
  co_await DelayMs(kHopWaitMs, token);
  // `Stand` or `Open` may have been called during the drop or the wait, and a loop started now
  // would play its hop over their animation.
  if (!settled) JumpLoop().Forget();
}

Task<> ChestSkeletalController::Jump() {
  Screens::PlaySfx("whoosh_chest_throw");
  SkeletonGraphic& graphic = Graphic();
  const Ref<Object> object = &graphic.GetObject();
  graphic.Player().SetAnimation(0, _type == kDragon ? "jumping" : "jump", false);
  // Time scale 0 holds the animation at its start while the tweens move the object; it runs from
  // the landing on.
  graphic.Player().SetTimeScale(0);
  object->SetLocalPosition(Vec3(0, kDropFrom, 0));
  object->SetLocalScale(0);
  // Not awaited, as it runs beside the two moves: 0.5 s of growing matches the 0.2 s rise from 500
  // to 600 plus the 0.3 s fall to 0, so full size is reached on landing.
  TweenScale(object, 1, kGrowSeconds);
  co_await TweenY(object, Space::Local, kDropPeak, kRiseSeconds);
  co_await TweenY(object, Space::Local, 0, kFallSeconds);
  graphic.Player().SetTimeScale(1);
  Screens::PlaySfx("chest_landing");
}

// The flag is tested after each wait, so a hop already begun plays on but no other follows a stop.
// Disabling the component also clears the flag, and enabling it does not start the hops again.
Task<> ChestSkeletalController::JumpLoop() {
  if (_type != kFullOpen) co_return;
  isJumpingLoop = true;
  do {
    Screens::PlaySfx("chest_jump");
    fullOpenChest->Player().SetAnimation(0, "jump", false);
    fullOpenChest->Player().SetTimeScale(kHopSpeed);
    co_await DelayMs(kHopWaitMs, DestroyToken());
  } while (isJumpingLoop);
}

void ChestSkeletalController::Stand() {
  isJumpingLoop = false;
  settled = true;
  Graphic().Player().SetAnimation(0, _type == kDragon ? "landing" : "stand", true);
}

Task<> ChestSkeletalController::Open() {
  isJumpingLoop = false;
  settled = true;
  SkeletonPlayer& player = Graphic().Player();
  // The drop holds the time scale at 0 and the hops leave it at 0.7; opening has to run at full
  // speed after either.
  player.SetTimeScale(1);
  player.SetAnimation(0, "open", false);
  if (_type == kFullOpen) TurnOffAllChildRawImage().Forget();
  // The sound comes a second after the animation starts, and a caller that awaits `Open` resumes
  // only then.
  co_await DelayMs(kOpenWaitMs, DestroyToken());
  Screens::PlaySfx("chest_open");
}

Task<> ChestSkeletalController::TurnOffAllChildRawImage() {
  co_await NextFrame(DestroyToken());
  for (const Ref<Object>& child : fullOpenChest->GetObject().Children()) {
    if (const Ref<Image> image = child->Get<Image>()) image->SetEnabled(false);
  }
}

}  // namespace zembrel::minigames::droviq
