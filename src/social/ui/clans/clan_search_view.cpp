/*
 * Orders and lists suggested clans, and runs the search box that shares its list with them. Both
 * ways of listing suggestions read through ReadSuggestions and end in Show, which turns the result
 * into an outcome for the caller; they differ in who reports a failure. In the view, a search or a
 * listing hides suggestView, and emptying the text field clears the list and brings it back.
 */
#include "social/ui/clans/clan_search_view.h"

#include "engine/async/wait.h"
#include "engine/canvas/button.h"
#include "engine/canvas/input_field.h"
#include "engine/core/log.h"
#include "engine/core/unicode.h"
#include "platform/database.h"
#include "services/localization/localization.h"
#include "social/backend/clan.h"
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/backend/user.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/leaderboards/data/clan_search.h"

namespace zembrel::social {
namespace {

using Clans = std::vector<ClanLeaderboardInfo>;

Task<Clans> ReadSuggestions() {
  const std::string region = co_await GetStringValueAsync(User::Region());
  co_return OrderSuggestions(co_await Clan::SuggestAsync(), region);
}

void SayNotFound() { Prompt().ShowMsg(services::Tr("clanNotFound")); }

void Fill(ClanListView& list, const Clans& clans) {
  list.Refresh(GetClanInfoEx(clans));
  list.SetNormalizedPosition(1);
}

}  // namespace

Clans OrderSuggestions(Clans clans, std::string_view playerRegion) {
  const std::string country = TryGetRegionField(playerRegion).country;
  const auto isNear = [&](const ClanLeaderboardInfo& clan) {
    return TryGetRegionField(clan.Region()).country == country;
  };
  // Runs before the sort, so that isNear only compares regions that could be parsed.
  std::erase_if(clans, [](const ClanLeaderboardInfo& clan) { return !TryGetRegionField(clan.Region()).ok; });
  // With a player in FR, clans of FR with 10, DE with 40 and FR with 30 come out as FR 30, FR 10,
  // DE 40: the country outweighs the count, and the name decides only between equal counts.
  std::ranges::stable_sort(clans, [&](const ClanLeaderboardInfo& a, const ClanLeaderboardInfo& b) {
    if (isNear(a) != isNear(b)) return isNear(a);
    if (a.Nom() != b.Nom()) return a.Nom() > b.Nom();
    return CompareCollated(a.Name(), b.Name()) < 0;
  });
  return clans;
}

namespace {

Suggestions Show(ClanListView& list, const std::optional<Clans>& clans) {
  // No value means that the read failed, an empty vector that it found nothing. Neither touches
  // the list.
  if (!clans) return Suggestions::Unreadable;
  if (clans->empty()) return Suggestions::NoneFound;
  Fill(list, *clans);
  return Suggestions::Listed;
}

}  // namespace

Task<Suggestions> ShowSuggestedClansAsync(Ref<ClanListView> list) {
  co_return Show(*list, co_await TryWithPrompt(ReadSuggestions()));
}

Task<Suggestions> ListSuggestedClansAsync(Ref<ClanListView> list, CancellationToken token) {
  std::optional<Clans> clans;
  try {
    // The timeout waits on the cancellable wait, so that a dropped listing ends its timeout with it.
    clans = co_await DefaultTimeout(WithCancellation(ReadSuggestions(), token));
  } catch (const Cancelled&) {
    // Passed on, so that a dropped listing ends here and is neither logged nor taken for an
    // unreadable one.
    throw;
  } catch (const Error& error) {
    LogWarning("The clans with room could not be read: {}", error.what());
  }
  // After a logged error `clans` still has no value, which Show reports as Unreadable.
  co_return Show(*list, clans);
}

Task<bool> LinkCameBackAsync(CancellationToken token) {
  const auto isUp = [] { return platform::RealtimeClient().IsConnected(); };
  // Asked before the wait, which would also end when the link is up and leave the caller unable to
  // tell the two cases apart.
  if (isUp()) co_return false;
  co_await WaitUntil(isUp, token);
  co_return true;
}

ZEMBREL_COMPONENT(ClanSearchView);

void ClanSearchView::Describe(Fields<ClanSearchView>& f) {
  f.Add(FIELD(searchTextField))
      .Add(FIELD(clearBtn))
      .Add(FIELD(searchBtn))
      .Add(FIELD(showBtn))
      .Add(FIELD(suggestView))
      .Add(FIELD(clanListView));
}

void ClanSearchView::OnCreate() {
  AddOnClickAsyncListener(searchBtn, [this] { return OnSearchBtnClick(); });
  AddOnClickAsyncListener(showBtn, [this] { return OnShowBtnClick(); });
  clearBtn->onClick.Subscribe(this, [this] { searchTextField->SetText(""); });
  // Goes through the button, so that submitting and tapping run the same listener.
  searchTextField->onSubmit.Subscribe(this, [this] { searchBtn->Click(); });
  searchTextField->onValueChanged.Subscribe(this,
                                            [this](const std::string& text) { OnSearchTextFieldValueChanged(text); });
  // Run once by hand for the text that the field starts with, so that the clear button and the
  // list match it before the first change.
  OnSearchTextFieldValueChanged(searchTextField->GetText());
}

void ClanSearchView::OnSearchTextFieldValueChanged(const std::string& text) {
  clearBtn->SetInteractable(!text.empty());
  // Typing leaves the last results up; only an emptied field takes them away.
  if (!text.empty()) return;
  clanListView->Clear();
  suggestView->SetActive(true);
}

Task<> ClanSearchView::OnSearchBtnClick() {
  const std::string text = searchTextField->GetText();
  const int minLength = co_await GetIntValueAsync(DBCache::ClanSearchStrMinLength());
  // Counts UTF-16 units: with a minimum of 3, "ab" is refused and "abc" passes, while a character
  // outside the basic plane counts as 2.
  if (std::cmp_less(Utf16Length(text), minLength)) {
    Prompt().ShowMsg(services::Tr("clanSearchTooShort", minLength));
    co_return;
  }
  std::optional<Clans> clans;
  try {
    clans = co_await WithPrompt(DefaultTimeout(ClanExtensions::SearchAsync(text)));
  } catch (...) {
    OnSearchFailed(std::current_exception());
    co_return;
  }
  if (clans->empty()) {
    SayNotFound();
  } else {
    suggestView->SetActive(false);
  }
  // An empty result is filled in as well, so that rows of an earlier search don't stay under the
  // notice that nothing was found.
  Fill(*clanListView, *clans);
}

Task<> ClanSearchView::OnShowBtnClick() {
  const Suggestions outcome = co_await ShowSuggestedClansAsync(clanListView);
  // Unreadable needs no branch, as ShowSuggestedClansAsync has already told the player.
  if (outcome == Suggestions::Listed) suggestView->SetActive(false);
  if (outcome == Suggestions::NoneFound) SayNotFound();
}

}  // namespace zembrel::social
