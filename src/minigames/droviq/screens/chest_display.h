#pragma once

#include <string>

#include "engine/scene/component.h"

namespace zembrel {
class SkeletonGraphic;
}

namespace zembrel::minigames::droviq {

// Which chest a type number shows: a skin of one of four chest graphics.
struct ChestTypeConverter {
  struct Chest {
    std::string skin;  // Empty for the types that name none: the graphic keeps its own look.
    int kind = 0;      // 0 box, 1 half-open, 2 full-open, 3 dragon.
  };
  // Types 0 to 53; any other type is kind 0 with no skin.
  static Chest Convert(int type);
};

// A reward chest as a skeletal animation: it drops in and bounces, and a full-open chest then hops every second until
// it is told to stand or open. Fields: box, halfOpenChest, fullOpenChest, dragonChest.
class ChestSkeletalController : public Component {
 public:
  static void Describe(Fields<ChestSkeletalController>& f);

  void Init(int chestType);
  Task<> Jump();
  Task<> JumpLoop();
  void Stand();
  Task<> Open();
  Task<> TurnOffAllChildRawImage();

  bool IsJumpingLoop() const { return isJumpingLoop; }
  const std::string& SkinName() const { return _skinName; }
  int Kind() const { return _type; }

 private:
  void OnDisable() override { isJumpingLoop = false; }
  void OnDestroy() override { isJumpingLoop = false; }
  Task<> Entrance(CancellationToken token);
  SkeletonGraphic& Graphic() const;

  Ref<SkeletonGraphic> box, halfOpenChest, fullOpenChest, dragonChest;
  std::string _skinName;
  int _type = 0;
  bool isJumpingLoop = false;
  // Set by `Stand` and `Open`, so that an entrance still under way starts no hops after them.
  bool settled = false;
};

}  // namespace zembrel::minigames::droviq
