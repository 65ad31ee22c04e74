/*
 * Opens a clan's page in layers: the innermost reads the clan and pushes the panel, the next turns
 * a missing clan into false, and the outer ones add the prompts.
 */
#include "social/ui/core/open_clan.h"

#include "services/localization/localization.h"
#include "social/backend/clan.h"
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

void DismissLoadingCover(const ui::UIStack& uiStack) {
  if (const auto cover = uiStack.TopPanel().As<ILoadingCover>()) cover->GiveUp();
}

Task<> ToClanInfoPanelAsync(Ref<ui::UIStack> uiStack, std::string clanId, CancellationToken token) {
  try {
    // The timeout covers the read alone, not the push after it.
    const ClanInfo clan = co_await DefaultTimeout(WithCancellation(Clan::GetInfoAsync(clanId), token));
    co_await uiStack->PushAsync<ClanInfo>("ClanInfoPanel", clan, false, token);
  } catch (...) {
    DismissLoadingCover(*uiStack);
    throw;
  }
}

Task<bool> ShowClanIfFoundAsync(std::string clanId) {
  // No value means that the call failed and the player has been told. It counts as found, so that
  // `ShowClanAsync` adds no second toast.
  co_return (co_await TryWithPrompt(OpenClan(clanId))).value_or(true);
}

Task<> ShowClanAsync(std::string clanId) {
  if (!co_await ShowClanIfFoundAsync(clanId)) Prompt().ShowMsg(services::Tr("boardClanGone"));
}

}  // namespace zembrel::social
