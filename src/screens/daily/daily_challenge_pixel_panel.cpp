#include "screens/daily/daily_challenge_pixel_panel.h"

#include "engine/canvas/button.h"
#include "engine/canvas/text.h"
#include "engine/host/stored_settings.h"
#include "puzzle/play/player_progress.h"
#include "screens/daily/daily_start.h"
#include "screens/daily/pixel_texture_page.h"
#include "shell/localization/live_text.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "ui/ui_stack.h"

namespace zembrel::screens {
namespace {

using shell::PixelTextureInfo;

constexpr auto kSeenPageKey = "LastAnimationPageIndex";
constexpr auto kSeenTileKey = "LastAnimationTileIndex";
// The player whose place the two keys hold. Every player also keeps theirs under keys of their own, so that one who
// comes back after another player has watched on this device is not shown again what they have seen.
constexpr auto kSeenAccountKey = "LastAnimationAccount";
constexpr int kNeverSeen = -1;
// Each finished page is celebrated for 3 s while the level cannot be started. A device that last watched long ago, or a
// record that names a page far ahead (billions, once damaged), would keep the level locked for as long as all of them
// take, so only the last few are shown and those before count as seen. A page takes some forty wins, so three are more
// than a hundred levels played elsewhere, and their show stays under ten seconds.
constexpr int kMostPagesReplayed = 3;

std::string OwnKey(std::string_view key, const std::string& account) { return fmt::format("{}/{}", key, account); }

PixelTextureInfo LoadLastAnimationIndex() {
  const auto& settings = Shared<StoredSettings>();
  const std::string account = social::User::Id();
  const std::string watcher = settings.GetString(kSeenAccountKey);
  // Kept without a name, the place is the one of whoever watched last.
  if (watcher.empty() || watcher == account) {
    return {settings.GetInt(kSeenPageKey, kNeverSeen), settings.GetInt(kSeenTileKey, kNeverSeen)};
  }
  return {settings.GetInt(OwnKey(kSeenPageKey, account), kNeverSeen),
          settings.GetInt(OwnKey(kSeenTileKey, account), kNeverSeen)};
}

void SaveLastAnimationIndex(PixelTextureInfo seen) {
  auto& settings = Shared<StoredSettings>();
  const std::string account = social::User::Id();
  settings.SetInt(kSeenPageKey, seen.pageIndex);
  settings.SetInt(kSeenTileKey, seen.tileIndex);
  settings.SetString(kSeenAccountKey, account);
  settings.SetInt(OwnKey(kSeenPageKey, account), seen.pageIndex);
  settings.SetInt(OwnKey(kSeenTileKey, account), seen.tileIndex);
}

}  // namespace

ZEMBREL_COMPONENT(DailyChallengePixelPanel);

void DailyChallengePixelPanel::Describe(Fields<DailyChallengePixelPanel>& f) {
  using Panel = DailyChallengePixelPanel;
  f.Base<UIPanel>()
      .Add(FIELD(pixelPageContent))
      .Add(FIELD(pixelPage))
      .Add(FIELD(pageTitleText))
      .Add(FIELD(levelText))
      .Add(FIELD(loadingPanel))
      .Add(FIELD(failedPanel))
      .Add(FIELD(startGameBtn))
      .Add(FIELD(nextPage))
      .Add(FIELD(prePage))
      .Add(FIELD(backToCurrentPage))
      .Method("Load", &Panel::Load)
      .Method("StartGame", &Panel::StartGame)
      .Method("OpenCalendar", &Panel::OpenCalendar)
      .Method("PreviousPage", &Panel::PreviousPage)
      .Method("NextPage", &Panel::NextPage)
      .Method("BackToCurrentPage", &Panel::BackToCurrentPage);
}

void DailyChallengePixelPanel::OnCreate() {
  UIPanel::OnCreate();
  const auto root = social::Container::Instance();
  if (!root) return;
  // The load under way, or the one done, would show and start the last player's place. One still to begin reads the
  // new player's.
  root->OnRequireReload().Subscribe(this, [this] {
    if (loadBegun && !ExitToken().IsCancelled()) Load().Forget();
  });
}

Task<> DailyChallengePixelPanel::OnEnter(CancellationToken token) {
  shell::ShowTr(*levelText, "chestLevelChestObjective", NextLevelNumber());
  co_await UIPanel::OnEnter(token);
  // Not awaited: the way back stays open while the service is slow.
  Load().Forget();
}

Task<> DailyChallengePixelPanel::Load() {
  // A load that is begun again stops the one under way, its page and its replay.
  loading.Cancel();
  pageChange.Cancel();
  loading = CancellationSource::Linked(ExitToken());
  loadBegun = true;
  const CancellationToken token = loading.Token();
  startGameBtn->SetInteractable(false);
  prePage->SetInteractable(false);
  nextPage->SetInteractable(false);
  // Whether there are pages to turn to shows once the place has come.
  progress = {};
  ShowPageArrows();
  backToCurrentPage->GetObject().SetActive(false);
  DestroyPixelPage();
  failedPanel->SetActive(false);
  loadingPanel->SetActive(true);
  try {
    const Finally loaded([this, token] {
      if (!token.IsCancelled()) loadingPanel->SetActive(false);
    });
    // Noted only by the load that is not stopped: one stopped by a later load would note the place that it read late.
    progress = co_await LoadPictureProgress(token);
  } catch (const Cancelled&) {
    throw;
  } catch (const Error&) {
    failedPanel->SetActive(true);
    throw;
  }
  shell::ShowTr(*levelText, "chestLevelChestObjective", NextLevelNumber());
  ShowPageArrows();
  co_await CreatePixelPageAndPlayAnimation(token);
  currentPageIndex = progress.pageIndex;
  startGameBtn->SetInteractable(true);
  RefreshPageButtons();
}

Task<> DailyChallengePixelPanel::CreatePixelPageAndPlayAnimation(CancellationToken token) {
  PixelTextureInfo seen = LoadLastAnimationIndex();
  if (seen.pageIndex < 0 || progress.pageIndex < seen.pageIndex) seen = progress;
  if (progress.pageIndex - seen.pageIndex > kMostPagesReplayed) {
    seen = {progress.pageIndex - kMostPagesReplayed, 0};
    SaveLastAnimationIndex(seen);
  }

  while (seen.pageIndex < progress.pageIndex) {
    CreatePixelPage(seen.pageIndex);
    if (currentPage) co_await currentPage->PlayCompleteAnimation(token);
    DestroyPixelPage();
    seen = {seen.pageIndex + 1, 0};
    SaveLastAnimationIndex(seen);
  }

  if (seen.tileIndex < 0 || progress.tileIndex < seen.tileIndex) seen.tileIndex = 0;
  CreatePixelPage(progress.pageIndex);
  if (currentPage) co_await currentPage->PlayPixelAnimation(seen.tileIndex, token);
  SaveLastAnimationIndex(progress);
}

void DailyChallengePixelPanel::CreatePixelPage(int page) {
  pageTitleText->SetText(std::to_string(std::int64_t{page} + 1));
  currentPage = Instantiate(pixelPage, pixelPageContent);
  currentPage->GetObject().SetName(fmt::format("Page_{}", page));
  const int tileIndex = page == progress.pageIndex ? progress.tileIndex : PixelTexturePage::kAllTiles;
  if (!currentPage->CreatePage(page, tileIndex)) DestroyPixelPage();
}

void DailyChallengePixelPanel::DestroyPixelPage() {
  pixelPageContent->DestroyChildren();
  currentPage = nullptr;
}

Task<> DailyChallengePixelPanel::ReplacePixelPage(int page) {
  const CancellationToken token = pageChange.Restart();
  currentPageIndex = page;
  RefreshPageButtons();
  if (currentPage) co_await currentPage->PlayFadeOutAnimation(token);
  DestroyPixelPage();
  CreatePixelPage(page);
  if (currentPage) co_await currentPage->PlayFadeInAnimation(token);
}

void DailyChallengePixelPanel::ShowPageArrows() {
  // With only the first picture begun there is nowhere to page to.
  const bool hasPages = progress.pageIndex > 0;
  prePage->GetObject().SetActive(hasPages);
  nextPage->GetObject().SetActive(hasPages);
}

void DailyChallengePixelPanel::RefreshPageButtons() {
  const bool isEarlier = currentPageIndex < progress.pageIndex;
  ShowPageArrows();
  prePage->SetInteractable(currentPageIndex > 0);
  nextPage->SetInteractable(isEarlier);
  backToCurrentPage->GetObject().SetActive(isEarlier);
}

void DailyChallengePixelPanel::StartGame() {
  auto& chosen = Shared<puzzle::TempRuntimeDate>();
  ChooseDailyLevel(std::nullopt, chosen.adventurePixelInfo);
  StartDailyLevel(*UiStack(), puzzle::IsFirstTry(chosen.adventureLevelId));
}

// Replaced, because this screen loads only on entry and would show stale progress after a win on the calendar.
void DailyChallengePixelPanel::OpenCalendar() { UiStack()->ReplaceAsync("CalendarPanel").Forget(); }

}  // namespace zembrel::screens
