// The lists and podiums of the monthly competition. Templates choose them by name, and set `orderBy` to the boards'
// score field: "userMonthlyScore" or "clansMonthlyScore".
#include "engine/canvas/text.h"
#include "social/ui/core/container.h"
#include "social/ui/leaderboards/lists/entry_kind.h"
#include "social/ui/leaderboards/lists/list_leaderboard_view.h"
#include "social/ui/leaderboards/lists/master_leaderboard_view.h"

namespace zembrel::social {
namespace {

// The podium of one month, with that month's key as its label.
//
// Fields, with those of MasterLeaderboardView: offsetMonth (0; -1 is last month), monthlyText.
template <class T>
class MonthlyMasterLeaderboardView : public MasterLeaderboardView<T> {
 public:
  static void Describe(Fields<MonthlyMasterLeaderboardView>& f) {
    f.template Base<MasterLeaderboardView<T>>().Add(FIELD(offsetMonth)).Add(FIELD(monthlyText));
  }

  Task<bool> Show() override {
    if (!co_await MasterLeaderboardView<T>::Show()) co_return false;
    monthlyText->GetObject().SetActive(true);
    monthlyText->SetText(shownMonth);
    co_return true;
  }

 private:
  // A month that turns while the board is read leaves it and its label at the month that was read.
  std::optional<DbRef> GetLeaderboardDataReferencePath() override {
    const DbRef board = EntryKind<T>::MonthlyBoard(offsetMonth);
    shownMonth = board.Key();
    return board;
  }

  int offsetMonth = 0;
  Ref<Text> monthlyText;
  std::string shownMonth;
};

class MonthlyUserLeaderboardViewEx : public ListLeaderboardView<UserLeaderboardInfoEx> {};
class MonthlyClanLeaderboardViewEx : public ListLeaderboardView<ClanLeaderboardInfoEx> {};
class MonthlyUserMasterLeaderboardView : public MonthlyMasterLeaderboardView<UserLeaderboardInfoEx> {};
class MonthlyClanMasterLeaderboardView : public MonthlyMasterLeaderboardView<ClanLeaderboardInfoEx> {};

}  // namespace

ZEMBREL_COMPONENT(MonthlyUserLeaderboardViewEx);
ZEMBREL_COMPONENT(MonthlyClanLeaderboardViewEx);
ZEMBREL_COMPONENT(MonthlyUserMasterLeaderboardView);
ZEMBREL_COMPONENT(MonthlyClanMasterLeaderboardView);

}  // namespace zembrel::social
