// The game's versions of the boards' rows. Templates choose them by name.
#include "social/backend/db_cache.h"
#include "social/backend/keys.h"
#include "social/backend/readers.h"
#include "social/ui/clans/clan_list_item.h"
#include "social/ui/core/call_wrappers.h"
#include "social/ui/core/display_text.h"
#include "social/ui/core/open_clan.h"
#include "social/ui/core/popup_menu_panel.h"
#include "social/ui/leaderboards/rows/cache_clan_leaderboard_list_item.h"
#include "social/ui/leaderboards/rows/user_rows.h"

namespace zembrel::social {
namespace {

class UserLeaderboardListItem_Score : public UserLeaderboardListItem {};
class CacheUserLeaderboardListItem_Score : public CacheUserLeaderboardListItem {};
class CacheClanLeaderboardListItem_Level : public CacheClanLeaderboardListItem {};

// A row of a board ranked by the stored level, which shows the level as the profile does: counted from one.
template <class Row, class Entry>
class LevelRow : public Row {
 public:
  void Refresh(int newIndex, const Entry& player) override {
    Row::Refresh(newIndex, player);
    this->levelText->SetText(std::to_string(LevelNumber(player.orderBy)));
  }
};

class CacheUserLeaderboardListItem_Level : public LevelRow<CacheUserLeaderboardListItem, UserDataCache> {};
class UserLeaderboardListItem_Level : public LevelRow<UserLeaderboardListItem, UserLeaderboardInfoEx> {};

// Shows a field of the board's row in place of the ranking value, and offers the player's clan in place of the profile.
class PlayerFieldRow : public UserLeaderboardListItem {
 public:
  explicit PlayerFieldRow(const char* field) : field(field) {}

  void Refresh(int newIndex, const UserLeaderboardInfoEx& player) override {
    UserLeaderboardListItem::Refresh(newIndex, player);
    levelText->SetText(std::to_string(SafeGetInt(player.dic, field)));
  }

 private:
  Task<> OnClickAsync() override {
    const UserLeaderboardInfoEx player = Data();
    if (player.clanName.empty()) co_return;
    if (co_await ShowPopupMenuAsync("ViewTeamPanel", viewBtnPos) == PopupMenuPanel::kNothing) co_return;
    // The player may have left the clan since the board was read.
    const auto clanId =
        co_await TryWithPrompt(GetStringValueAsync(ChildByKey(DBCache::Users(), player.id).Child("clanId")));
    if (!clanId) co_return DismissLoadingCover(*Container::Instance()->MainUIStack());
    co_await ShowClanAsync(*clanId);
  }

  const char* field;
};

struct UserLeaderboardListItem_BestScore : PlayerFieldRow {
  UserLeaderboardListItem_BestScore() : PlayerFieldRow("bestScore") {}
};

struct UserLeaderboardListItem_Gem : PlayerFieldRow {
  UserLeaderboardListItem_Gem() : PlayerFieldRow("gem") {}
};

// Shows a field of the board's row in place of the ranking value.
class ClanFieldRow : public ClanLeaderboardListItem {
 public:
  explicit ClanFieldRow(const char* field) : field(field) {}

  void Refresh(int newIndex, const ClanLeaderboardInfoEx& clan) override {
    ClanLeaderboardListItem::Refresh(newIndex, clan);
    scoreText->SetText(std::to_string(SafeGetInt(clan.dic, field)));
  }

 private:
  const char* field;
};

struct ClanLeaderboardListItem_BestScore : ClanFieldRow {
  ClanLeaderboardListItem_BestScore() : ClanFieldRow("bestScore") {}
};

struct ClanLeaderboardListItem_Gem : ClanFieldRow {
  ClanLeaderboardListItem_Gem() : ClanFieldRow("gem") {}
};

}  // namespace

ZEMBREL_COMPONENT(UserLeaderboardListItem_Score);
ZEMBREL_COMPONENT(CacheUserLeaderboardListItem_Score);
ZEMBREL_COMPONENT(CacheClanLeaderboardListItem_Level);
ZEMBREL_COMPONENT(CacheUserLeaderboardListItem_Level);
ZEMBREL_COMPONENT(UserLeaderboardListItem_Level);
ZEMBREL_COMPONENT(UserLeaderboardListItem_BestScore);
ZEMBREL_COMPONENT(UserLeaderboardListItem_Gem);
ZEMBREL_COMPONENT(ClanLeaderboardListItem_BestScore);
ZEMBREL_COMPONENT(ClanLeaderboardListItem_Gem);

}  // namespace zembrel::social
