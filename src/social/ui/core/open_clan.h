#pragma once

#include <string>

#include "engine/async/task.h"

namespace zembrel::ui {
class UIStack;
}

// The ways to a clan's page.
namespace zembrel::social {

// A panel that covers the screen while the next one is fetched.
class ILoadingCover {
 public:
  virtual ~ILoadingCover() = default;
  // The next screen will not come after all.
  virtual void GiveUp() = 0;
};

// Does nothing unless the stack's top panel is one.
void DismissLoadingCover(const ui::UIStack& uiStack);

// Reads the clan with its members, within the network timeout, and pushes "ClanInfoPanel" with that `ClanInfo`. A
// failure dismisses the loading cover.
Task<> ToClanInfoPanelAsync(Ref<ui::UIStack> uiStack, std::string clanId, CancellationToken token = {});

// The same behind the loading overlay. False if there is no such clan; any other failure is shown as a toast.
Task<bool> ShowClanIfFoundAsync(std::string clanId);
// A toast also says if there is no such clan.
Task<> ShowClanAsync(std::string clanId);

}  // namespace zembrel::social
