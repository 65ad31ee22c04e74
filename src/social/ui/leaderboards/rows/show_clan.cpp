#include "social/ui/leaderboards/rows/show_clan.h"

#include "social/ui/core/call_wrappers.h"
#include "ui/ui_stack.h"

namespace zembrel::social {
namespace {

Task<bool> OpenClan(std::string clanId) {
  try {
    co_await ToClanInfoPanelAsync(Container::Instance()->MainUIStack(), clanId);
  } catch (const KeyNotFound&) {
    co_return false;
  }
  co_return true;
}

}  // namespace

Task<bool> ShowClanIfFoundAsync(std::string clanId) {
  co_return (co_await TryWithPrompt(OpenClan(clanId))).value_or(true);
}

}  // namespace zembrel::social
