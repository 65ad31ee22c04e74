#pragma once

#include <functional>
#include <string>

#include "frame/life_cycle.h"

namespace zembrel::frame {

// The frame's door to the game that runs on it, through values that the game puts into the global pool: its sound
// switches and volume factor, and the push and pop of screens on the current build's panel stack when the older build
// does not run alone. Its refresh asks the game, by name ("MyGame", "GameUtils", "RegCrossToFrame"), to register them.
class CrossInvocation : public Singleton<CrossInvocation> {
 public:
  using SetUi = std::function<void(Ref<Object>)>;
  using PushUi = std::function<void(const std::string& uiGroupName, bool disableCurrUi)>;
  using PushUiAsync = std::function<void(const std::string& uiGroupName, bool disableCurrUi, SetUi setUI)>;
  using PopUi = std::function<void(int n)>;

  // Without a registered provider, sound is on at full volume.
  bool IsBgmON() const;
  bool IsSoundON() const;
  bool IsVolumeON() const;
  float GetVolumeFactor() const;

  // Each does nothing when the game has registered no callback.
  void PushUi_UseNotSelf(const std::string& uiGroupName, bool disableCurrUi) const;
  void PushUiAsync_UseNotSelf(const std::string& uiGroupName, bool disableCurrUi, SetUi setUI) const;
  void PopUi_UseNotSelf(int n) const;

 protected:
  void Init() override {}
  void RefreshSingleton() override;
};

}  // namespace zembrel::frame
