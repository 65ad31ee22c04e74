#pragma once

#include <exception>
#include <string_view>
#include <vector>

#include "social/ui/clans/clan_list_item.h"

namespace zembrel {
class Button;
class InputField;
}  // namespace zembrel

namespace zembrel::social {

// The clans of the player's country, then those of other countries, each fullest first and then by name. A clan whose
// region names no country is left out.
std::vector<ClanLeaderboardInfo> OrderSuggestions(std::vector<ClanLeaderboardInfo> clans,
                                                  std::string_view playerRegion);

enum class Suggestions { Listed, NoneFound, Unreadable };

// Fills the list with clans that have room. If there are none, it leaves the list as it is, for the caller to say so
// in its own way; if they cannot be read, it says so.
Task<Suggestions> ShowSuggestedClansAsync(Ref<ClanListView> list);
// The same for a page that shows its own wait and its own failure: nothing covers the screen and nothing is said.
Task<Suggestions> ListSuggestedClansAsync(Ref<ClanListView> list, CancellationToken token);
// After a listing that could not be read: waits until the link is back and gives true, or gives false at once when the
// link is up, and another try would fail the same way.
Task<bool> LinkCameBackAsync(CancellationToken token);

// Finds clans by name, or suggests some.
//
// Fields: searchTextField, clearBtn, searchBtn, showBtn, suggestView (shown until something is listed), clanListView.
class ClanSearchView : public Component {
 public:
  static void Describe(Fields<ClanSearchView>& f);

 protected:
  // After the toast that says so. The list stays as it was.
  virtual void OnSearchFailed(const std::exception_ptr& failure) {}

 private:
  void OnCreate() override;

  void OnSearchTextFieldValueChanged(const std::string& text);
  Task<> OnSearchBtnClick();
  Task<> OnShowBtnClick();

  Ref<InputField> searchTextField;
  Ref<Button> clearBtn;
  Ref<Button> searchBtn;
  Ref<Button> showBtn;
  Ref<Object> suggestView;
  Ref<ClanListView> clanListView;
};

}  // namespace zembrel::social
