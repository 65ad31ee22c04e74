/*
 * Fits the clan panel, its member rows, the forms and the search to the game, chiefly by showing
 * levels from the members' own user records. The panel collects all levels in userLevels before
 * the base refreshes the list, because sorting and totals look them up there. A row shows the
 * clan's copy of the level at once and replaces it when its own read ends. The suggested clans are
 * listed when their page comes into view, with a note for an empty or failed outcome if there are
 * no rows.
 */
#include "social/game/clans/clan_screens.h"

#include <numeric>

#include "engine/canvas/canvas.h"
#include "engine/canvas/toggle.h"
#include "engine/core/log.h"
#include "shell/cloud/cloud_formats.h"
#include "shell/cloud/player_db.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/game/boards/custom_rank_style.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "ui/ui_stack.h"

namespace zembrel::social {
namespace {

// Above every best score that a record can hold, so that a level outranks any score.
constexpr std::int64_t kRankPerLevel = std::int64_t{1} << 31;

Task<int> ReadLevelsWon() {
  const std::vector<int> wins = shell::ConvertStrToList(co_await GetStringValueAsync(shell::PlayerDB::Complete()));
  // Added up in 64 bits and then capped, so that the cast to int cannot wrap around.
  const std::int64_t sum = std::accumulate(wins.begin(), wins.end(), std::int64_t{0});
  co_return static_cast<int>(std::min<std::int64_t>(sum, std::numeric_limits<int>::max()));
}

std::int64_t BestScoreOf(const ClanMemberInfo& member) { return SafeGetInt(member.Dic(), "bestScore"); }

// Passes through LevelNumber like the value from the member's own record, so that both sources
// count alike.
std::int64_t CopiedLevelOf(const ClanMemberInfo& member) {
  return LevelNumber(SafeGetInt(member.Dic(), "adventureLevel"));
}

// From the member's own record, or else from the clan's copy.
Task<std::int64_t> ReadShownLevel(ClanMemberInfo member) {
  // An Error, such as an unreadable record, costs only freshness: the clan's copy stands in, and
  // one member does not stop the whole list from loading.
  try {
    const DbRef won = ChildByKey(DBCache::Users(), member.Id()).Child("adventureLevel");
    co_return LevelNumber(co_await DefaultTimeout(GetIntValueAsync(won)));
  } catch (const Error& error) {
    LogWarning("A member's level cannot be read: {}", error.what());
  }
  co_return CopiedLevelOf(member);
}

}  // namespace

ZEMBREL_COMPONENT(ClanInfoPanel_New);

void ClanInfoPanel_New::Describe(Fields<ClanInfoPanel_New>& f) { f.Base<ClanInfoPanel>().Add(FIELD(gemText)); }

Task<int> ClanInfoPanel_New::ReadPlayerLevel() { return ReadLevelsWon(); }

Task<> ClanInfoPanel_New::RefreshMemberList() {
  std::vector<Task<>> reads;
  for (const ClanMemberInfo& member : clanInfo.Members()) reads.push_back(LoadLevelAsync(member));
  co_await WhenAll(reads);
  // Must come last: SortTheList and RefreshScoreTotals use at(), which throws for a member whose
  // level has not been stored.
  co_await ClanInfoPanel::RefreshMemberList();
}

// The member is taken by value, since the read goes on after the caller's loop has moved on.
Task<> ClanInfoPanel_New::LoadLevelAsync(ClanMemberInfo member) {
  const std::int64_t level = co_await ReadShownLevel(member);
  userLevels[member.Id()] = level;
}

std::int64_t ClanInfoPanel_New::SortTheList(const ClanMemberInfo& member) const {
  // Level 12 with a score of 5000 gives 25769808776, still below level 13 with no score,
  // 27917287424. A negative score counts as 0, or it would pull the member below others of the
  // same level without a score.
  return userLevels.at(member.Id()) * kRankPerLevel + std::max<std::int64_t>(BestScoreOf(member), 0);
}

void ClanInfoPanel_New::RefreshScoreTotals() {
  scoreText->SetText(SumOverMembers(BestScoreOf));
  // The second total adds up levels, taken from userLevels and not from the members' copies.
  gemText->SetText(SumOverMembers([this](const ClanMemberInfo& member) { return userLevels.at(member.Id()); }));
}

void ClanInfoPanel_New::OnNicknameBtnClicked() {
  constexpr bool kWithCloseButton = true;
  UiStack()->PushAsync<bool>("ForceRenamePanel", kWithCloseButton, false).Forget();
}

ZEMBREL_COMPONENT(ClanMemberListItem_New);

void ClanMemberListItem_New::Describe(Fields<ClanMemberListItem_New>& f) {
  f.Base<ClanMemberListItem>()
      .Add(FIELD(newLevelText))
      .Add(FIELD(bestScoreLabel))
      .Add(FIELD(newLevelLabel))
      .Add(FIELD(leaderLabel))
      .Add(FIELD(textColor))
      .Add(FIELD(labelColor))
      .Method("SelfRefresh", &ClanMemberListItem_New::SelfRefresh)
      .Method("OtherRefresh", &ClanMemberListItem_New::OtherRefresh);
}

void ClanMemberListItem_New::Refresh(int newIndex, const MemberEntry& entry) {
  ClanMemberListItem::Refresh(newIndex, entry);
  // This text carries the best score here, over whatever the base wrote into it; the level has
  // newLevelText to itself.
  levelText->SetText(std::to_string(BestScoreOf(entry.member)));
  ShowLevelAsync(entry.member, RefreshToken()).Forget();
}

// The player's own row takes the fixed colours that the boards use for it, not the ones set in the
// fields.
void ClanMemberListItem_New::SelfRefresh() { Dress(kOwnRowMain, kOwnRowMinor); }

void ClanMemberListItem_New::Dress(Color values, Color captions) {
  for (const Ref<Text>& text : {nameText, levelText, newLevelText}) text->SetColor(values);
  for (const Ref<Text>& label : {bestScoreLabel, newLevelLabel, leaderLabel}) label->SetColor(captions);
}

Task<> ClanMemberListItem_New::ShowLevelAsync(ClanMemberInfo member, CancellationToken token) {
  // Written before the wait, so that a reused row does not keep another member's level while the
  // read runs.
  newLevelText->SetText(std::to_string(CopiedLevelOf(member)));
  const std::int64_t level = co_await ReadShownLevel(member);
  // A row refreshed in the meantime belongs to another entry, and its cancelled token keeps this
  // late answer out.
  if (!token.IsCancelled()) newLevelText->SetText(std::to_string(level));
}

ZEMBREL_COMPONENT(ClanFormView_New);

Task<int> ClanFormView_New::ReadPlayerLevel() { return ReadLevelsWon(); }

ZEMBREL_COMPONENT(ClanCreateView_New);
ZEMBREL_COMPONENT(ClanSearchView_New);

// A failed search is only logged here; no prompt is raised.
void ClanSearchView_New::OnSearchFailed(const std::exception_ptr& failure) {
  LogWarning("The clans could not be searched: {}", ErrorMessage(failure));
}

ZEMBREL_COMPONENT(ClanViewJoinToggleList);

void ClanViewJoinToggleList::OnUpdate() {
  // Asked on every update, but a listing starts only when Arrived says so.
  if (backInView.Arrived(GetObject())) ShowList().Forget();
}

// The tabs belong to the page around this list.
void ClanViewJoinToggleList::OfferCreate() {
  // Searches below each ancestor in turn, from the parent upwards, so the nearest tab wins;
  // without one nothing happens. The tab is clicked rather than set.
  for (Ref<Object> around = GetObject().Parent(); around; around = around->Parent()) {
    if (const Ref<Object> tab = around->FindDeep("CreateTab")) return tab->Get<Toggle>()->Click();
  }
}

Task<> ClanViewJoinToggleList::ShowList() {
  // Restart ends the listing before this one, so that two do not fill the same view, and the link
  // to DestroyToken ends this one with the component.
  const CancellationToken latest = CancellationSource::Linked(listing.Restart(), DestroyToken()).Token();
  // Over an empty page only: rows or the word that there are none stay until the answer comes.
  loadingState->SetActive(clanListView->Count() == 0 && !emptyState->IsActive());
  failedState->SetActive(false);
  const Suggestions outcome = co_await ListSuggestedClansAsync(clanListView, latest);
  loadingState->SetActive(false);
  if (clanListView->Count() > 0) co_return;
  // Each outcome lights at most one of the two notes and puts the other out.
  failedState->SetActive(outcome == Suggestions::Unreadable);
  emptyState->SetActive(outcome == Suggestions::NoneFound);
  // Offline, as after a leave that waits for the link, the page lists again by itself once the link is back.
  if (outcome == Suggestions::Unreadable && co_await LinkCameBackAsync(latest)) ShowList().Forget();
}

}  // namespace zembrel::social
