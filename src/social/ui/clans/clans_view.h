#pragma once

#include <memory>

#include "engine/scene/component.h"
#include "social/ui/clans/clan_hooks.h"

namespace zembrel {
class Toggle;
}

namespace zembrel::social {

// Offers the chat to a player in a clan, and joining, searching and creating to one without. Other tabs of the same
// bar are left alone, and stay chosen. While it is enabled, it takes the player into a clan that has accepted them.
//
// Fields: createToggle, joinToggle, serarchToggle, chatToggle. Optional: onJoinClan; loadingView, which gives way to
// loadedView once it is known whether the player has a clan.
class ClansView : public Component {
 public:
  static void Describe(Fields<ClansView>& f);

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;

  void OnClanIdChanged(const std::string& clanId);
  void ShowTabs(bool inClan);

  Ref<Toggle> createToggle;
  Ref<Toggle> joinToggle;
  Ref<Toggle> serarchToggle;
  Ref<Toggle> chatToggle;
  Ref<Object> loadingView;
  Ref<Object> loadedView;
  std::shared_ptr<IOnJoinClan> onJoinClan;

  std::string lastClanId;
  Subscription requestWatch;
  CancellationSource applying;
};

}  // namespace zembrel::social
