/*
 * Puts clan boards, set up in three ways, in front of clan records that are missing or incomplete,
 * and checks which rows remain and how they are numbered. A clan's record and its score are
 * written to separate places, so a score can outlive the clan. The tests seed both, register the
 * board's markup as a panel, open it and read the list as one text.
 */
#include "social/ui/leaderboards/data/leaderboard_view_mono_object.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

struct Board {
  const char* name;
  const char* xml;
  // Monthly replaces this path with one that holds the month, since SetScore has to write where
  // the view under test reads.
  const char* node = "clansLeaderboard";
};

class DeletedClan : public test::BoardTest, public WithParamInterface<Board> {
 protected:
  void SetScore(const std::string& clan, int score) { Seed(fmt::format("{}/{}/score", GetParam().node, clan), score); }
};

TEST_P(DeletedClan, StaysOffTheListWhenItIsSortedAgain) {
  for (const auto& [clan, score] : {std::pair("gone", 30), {"owls", 20}, {"mine", 10}}) {
    SeedClan(clan, clan);
    SetScore(clan, score);
  }
  Seed("users/" + me.id + "/clanId", "mine");
  Shared<Templates>().AddText("BoardPanel", fmt::format("<Screen><UIPanel/>{}</Screen>", GetParam().xml));
  const Ref<Object> panel = Await(stack->PushAsync("BoardPanel"))->GetObject();
  // A panel without this component gets no Show call and has to fill its list by itself during the
  // wait.
  if (const auto view = panel->GetInChildren<LeaderboardViewMonoObject>()) Await(view->Show());
  Wait(1);

  // Only the record goes. The score of 30 stays on the board, so a later sort could bring the row
  // back.
  Seed("clans/gone", nullptr);
  Tap(Find("List/Viewport/Content")->Child(0)->Name() + "[0]");
  Wait(0.5);
  Tap("ViewClan");
  Wait(1);
  EXPECT_THAT(TextOf("List/Viewport/Content"), MatchesRegex("1 owls .* 2 mine [^ ]+ 10"));
  // 25 passes the 20 of owls and forces a new order, in which gone would come first with its 30 if
  // it still counted.
  SetScore("mine", 25);
  EXPECT_THAT(TextOf("List/Viewport/Content"), MatchesRegex("1 mine .* 2 owls [^ ]+ 20"));
}

// A clan whose record holds an empty name keeps its place, under a name made of its id, so that the clans below it keep
// their numbers. A record without a name at all stays off, as a player's does.
TEST_P(DeletedClan, OneWithAnEmptyNameKeepsItsPlaceUnderANameMadeOfItsId) {
  for (const auto& [clan, score] : {std::pair("owls", 30), {"nameless", 20}, {"bare", 15}, {"mine", 10}}) {
    SeedClan(clan, clan);
    SetScore(clan, score);
  }
  Seed("clans/nameless/name", "");
  Seed("clans/bare/name", nullptr);
  Seed("users/" + me.id + "/clanId", "mine");
  Shared<Templates>().AddText("BoardPanel", fmt::format("<Screen><UIPanel/>{}</Screen>", GetParam().xml));
  const Ref<Object> panel = Await(stack->PushAsync("BoardPanel"))->GetObject();
  if (const auto view = panel->GetInChildren<LeaderboardViewMonoObject>()) Await(view->Show());
  Wait(1);
  // The substitute name ends in the last five letters of the id, so nameless gives eless. As bare
  // has no row, mine is third with the fourth best score.
  EXPECT_THAT(TextOf("List/Viewport/Content"), MatchesRegex("1 owls .* 2 Clan_eless [^ ]+ 20 3 mine [^ ]+ 10"));
  TakeLog(LogLevel::Error);
}

const Board kBoards[] = {
    {"Plain", R"(<PlainBoardList name="List">
        <CacheClanLeaderboardListView style="plainList" itemTemplate="template:BoardClanRow"/>
        <ClanLeaderboard listView="." leaderBoardView="ClanLeaderboardViewer"/>
      </PlainBoardList>)"},
    {"Toggle", R"(<ClanLeaderboardView listView="List" worldToggle="WorldTab" localToggle="LocalTab" orderBy="score"/>
      <ScopeTabs name="Scopes"/>
      <EntryClanList name="List" inset="0 300 0 0"/>)"},
    {"Monthly", R"(<EntryClanList name="List">
        <MonthlyClanLeaderboardViewEx listView="." orderBy="score"/>
      </EntryClanList>)",
     "monthlyClansLeaderboard/2026-03"},
};

INSTANTIATE_TEST_SUITE_P(Lists, DeletedClan, ValuesIn(kBoards), [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace zembrel::social
