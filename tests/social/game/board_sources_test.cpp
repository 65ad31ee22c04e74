/*
 * Checks that each leaderboard source reads its own board and points at the player's or clan's
 * row, that reads are shared and kept, and that the preloader goes on from the boards to the game
 * downloads. The source tests seed the database, make a viewer by its name and await its rows. The
 * download tests put LinkedGame objects into one MiniGameManager before the preloader's Init, then
 * move the link and the time along and count the tries. The last test swaps the real boards for
 * ones that fail in a chosen way, to see which failures stop the downloads.
 */
#include <fmt/ranges.h>

#include "engine/core/unicode.h"
#include "engine/host/stored_settings.h"
#include "platform/database.h"
#include "services/minigames/mini_game_manager.h"
#include "social/game/boards/leaderboard_preload_manager.h"
#include "support/board_source.h"

namespace zembrel::social {
namespace {

using namespace testing;

class BoardSourcesTest : public test::BoardSourceTest {};

// Runs one table over fifteen viewers, with a player and a clan that share the id "rival" so that
// the same rows serve both kinds of board.
TEST_F(BoardSourcesTest, EachReadsItsOwnBoardAndFollowsItsOwnRow) {
  struct Case {
    std::string source;
    std::string board;
    std::string field;
    // Rows of the table that leave this out follow the board they read, which works only while the
    // field stands after board. CountryClan needs both: it lists countryClansLeaderboard/de but
    // follows the clan's row under countryClansLeaderboard/fr.
    std::string followedBoard = board;
  };
  // The player lives in Munich, and the player's clan in Paris.
  const Case cases[] = {
      {"BestWorld", "usersLeaderboard", "bestScore"},
      {"BestCountry", "countryUsersLeaderboard/de", "bestScore", "usersLeaderboard"},
      {"BestLocal", "localUsersLeaderboard/de_by_munich", "bestScore", "usersLeaderboard"},
      {"UserWorld", "usersLeaderboard", "adventureLevel"},
      {"UserCountry", "countryUsersLeaderboard/de", "adventureLevel"},
      {"UserLocal", "localUsersLeaderboard/de_by_munich", "adventureLevel"},
      {"ClanWorld", "clansLeaderboard", "adventureLevel"},
      {"ClanCountry", "countryClansLeaderboard/de", "adventureLevel"},
      {"ClanLocal", "localClansLeaderboard/fr_idf_paris", "adventureLevel", "clansLeaderboard"},
      {"User", "usersLeaderboard", "level"},
      {"CountryUser", "countryUsersLeaderboard/de", "level"},
      {"MonthlyUser", "monthlyUsersLeaderboard/2026-03", "userMonthlyScore"},
      {"Clan", "clansLeaderboard", "score"},
      {"CountryClan", "countryClansLeaderboard/de", "score", "countryClansLeaderboard/fr"},
      {"MonthlyClan", "monthlyClansLeaderboard/2026-03", "clansMonthlyScore"},
  };
  SeedPlayer("rival");
  SeedClan("rival", "Rivals");
  SeedClan("owls", "Owls");
  // This has to come before the clanId is seeded: a player without a clan has no row to follow on
  // a clan board.
  EXPECT_EQ(Await(Make("ClanWorldLeaderboardViewer")->GetHighlightOrderByReference()), std::nullopt);
  Seed("users/" + me.id + "/clanId", "owls");
  Seed("users/" + me.id + "/region", "de_by_munich");

  // The value differs in each case, so a viewer that orders by a wrong field of the same board is
  // caught: usersLeaderboard holds bestScore 1, adventureLevel 4 and level 10 for the player. It
  // ends at 15, below the rival's 100, which keeps the own row second.
  for (int value = 0; const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::string own = ContainsIgnoreCase(c.source, "clan") ? "owls" : me.id;
    Seed(fmt::format("{}/{}/{}", c.board, own, c.field), ++value);
    Seed(fmt::format("{}/rival/{}", c.board, c.field), 100);
    const auto source = Make(c.source + "LeaderboardViewer");
    const DataCacheList rows = Await(source->GetLeaderboardDataAsync());
    ASSERT_THAT(test::IdsOf(rows), ElementsAre("rival", own));
    EXPECT_EQ(rows[1]->OrderBy(), value);
    EXPECT_EQ(Await(source->GetHighlightIdAsync()), own);
    EXPECT_EQ(Await(source->GetHighlightOrderByReference())->ToString(),
              fmt::format("/{}/{}/{}", c.followedBoard, own, c.field));
  }
}

TEST_F(BoardSourcesTest, CallersShareOneReadAndOnlyAFailedOneIsRepeated) {
  SeedPlayer("ann");
  Seed("usersLeaderboard/ann/bestScore", 10);
  // This row has no player record behind it. The read that succeeds leaves it out and logs one
  // error that names it.
  Seed("usersLeaderboard/deleted/bestScore", 20);
  const auto source = Make("BestWorldLeaderboardViewer");

  platform::RealtimeClient().GoOffline();
  // Both calls are made before either is awaited, so they meet the same pending read and both get
  // its failure.
  const auto first = source->GetLeaderboardDataAsync();
  const auto second = source->GetLeaderboardDataAsync();
  EXPECT_THROW(Await(first), Offline);
  EXPECT_THROW(Await(second), Offline);

  platform::RealtimeClient().GoOnline();
  Settle();
  EXPECT_THAT(test::IdsOf(Await(source->GetLeaderboardDataAsync())), ElementsAre("ann"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("deleted")));
  // A read that came through is kept by the source: the board now says 99, but the same viewer
  // goes on giving 10.
  Seed("usersLeaderboard/ann/bestScore", 99);
  EXPECT_EQ(Await(source->GetLeaderboardDataAsync())[0]->OrderBy(), 10);
}

// The record cache reads a clan again at most once a day. The player's own clan is read as it stands: the member who
// has just joined it counts himself, where another clan's row may keep the count of the day before.
TEST_F(BoardSourcesTest, AClanBoardShowsThePlayersOwnClanAsItStandsNow) {
  SeedClan("owls", "Owls", 12);
  SeedClan("rival", "Rivals", 20);
  for (const char* clan : {"owls", "rival"}) Seed(fmt::format("clansLeaderboard/{}/adventureLevel", clan), 5);
  // Gives -1 for a clan without a row, so that a missing row fails the comparison instead of being
  // read past the end of the list.
  const auto members = [](const DataCacheList& rows, const std::string& id) {
    const auto row = std::ranges::find(rows, id, &IDataCache::Id);
    return row == rows.end() ? -1 : dynamic_cast<const ClanDataCache&>(**row).nom;
  };
  // Fills the record cache with 12 and 20 members while the player is still in no clan. Without
  // this read, the rival's later 20 would prove nothing.
  Await(Make("ClanWorldLeaderboardViewer")->GetLeaderboardDataAsync());

  Seed("clans/owls/nom", 13);
  Seed("clans/rival/nom", 21);
  Seed("users/" + me.id + "/clanId", "owls");
  // Each pass makes a new viewer, so the rival's old count can come only from the record cache and
  // not from rows that a viewer kept.
  for (const char* viewer : {"ClanWorldLeaderboardViewer", "ClanLeaderboardViewer"}) {
    SCOPED_TRACE(viewer);
    const DataCacheList rows = Await(Make(viewer)->GetLeaderboardDataAsync());
    EXPECT_EQ(members(rows, "owls"), 13);
    EXPECT_EQ(members(rows, "rival"), 20);
  }
  EXPECT_EQ(members(Await(Make("ClanWorldLeaderboardViewer")->GetLeaderboardDataAsync()), "owls"), 13);

  // The link goes down before the count changes to 14, so this device cannot hear of it and the
  // own clan's row falls back on the 13 read last.
  platform::RealtimeClient().GoOffline();
  Seed("clans/owls/nom", 14);
  EXPECT_EQ(members(Await(Make("ClanWorldLeaderboardViewer")->GetLeaderboardDataAsync()), "owls"), 13);
}

// The new total brings a second refresh of the records but no second load of the board, so the log
// is taken once, after both.
TEST_F(BoardSourcesTest, ThePreloaderReadsEachBoardOnceAndRefreshesAfterEveryNewTotal) {
  Instantiate("BoardPreloader")->Get<LeaderboardPreloadManager>()->Init();
  Wait(1);
  Seed("users/" + me.id + "/totalScore", 500);
  Wait(1);
  const auto log = TakeLog(LogLevel::Info);
  EXPECT_THAT(log, Contains("ClanLocalLeaderboardViewer data loaded").Times(1));
  EXPECT_THAT(log, Contains("Complete Refresh RecordCache").Times(2));
}

// A game whose bundle comes if the link worked when its download began.
class LinkedGame : public services::MiniGame {
 public:
  // Whether the download succeeds is settled before the delay. One that begins offline and takes
  // two seconds fails even if the link is back after one. A try is counted either way, and the
  // version is stored only on success.
  Task<bool> DownloadGame() override {
    ++tries;
    const bool online = linkWorks();
    if (seconds > 0) co_await Delay(seconds);
    if (online) Shared<StoredSettings>().SetInt(GameVersionDownloadTag(), 1);
    co_return online;
  }

  std::function<bool()> linkWorks = [] { return platform::RealtimeClient().IsConnected(); };
  float seconds = 0;
  int tries = 0;
};

class GameDownloadsTest : public BoardSourcesTest {
 protected:
  // The game is set up in full before it joins the host's list, from which the preloader takes its
  // downloads.
  Ref<LinkedGame> AddGame(const std::string& tag, float downloadSeconds) const {
    const Ref<LinkedGame> game = Object::Create(tag, host->GetObject())->Add<LinkedGame>();
    game->gameTag = tag;
    game->seconds = downloadSeconds;
    host->games.push_back(game);
    return game;
  }

  Ref<services::MiniGameManager> host = Object::Create("MiniGames")->Add<services::MiniGameManager>();
};

// With 0 seconds the first try has already failed when the link returns; with 2 seconds it is
// still running then, and fails a second later. Both must lead to exactly one more try.
TEST_F(GameDownloadsTest, TheyNeedNoBoardsAndBeginAgainOnceTheLinkIsBack) {
  struct Case {
    std::string tag;
    float downloadSeconds;  // the link comes back after one second
  };
  for (const Case& c : {Case{"failed-before-the-link-came-back", 0}, Case{"failing-as-it-comes-back", 2}}) {
    SCOPED_TRACE(c.tag);
    // Only the list is emptied, so that this round's preloader finds no game but the one added
    // next.
    host->games.clear();
    const Ref<LinkedGame> game = AddGame(c.tag, c.downloadSeconds);
    platform::RealtimeClient().GoOffline();
    const Ref<Object> preloader = Instantiate("BoardPreloader");
    preloader->Get<LeaderboardPreloadManager>()->Init();
    Wait(1);
    EXPECT_EQ(game->tries, 1) << "the boards that cannot be read hold back no download";
    EXPECT_EQ(game->DownloadFailed(), c.downloadSeconds == 0) << "a row whose download has failed says so";

    platform::RealtimeClient().GoOnline();
    Settle();
    // For the two-second game this waits 5 seconds: one for the rest of the failing try, two for
    // the next, and some to spare.
    Wait(2 * c.downloadSeconds + 1);
    EXPECT_EQ(game->tries, 2);
    EXPECT_TRUE(game->IsGameDownload());
    EXPECT_FALSE(game->DownloadFailed());

    // Once every game is down, a link that comes back again starts nothing.
    platform::RealtimeClient().GoOffline();
    Wait(1);
    platform::RealtimeClient().GoOnline();
    Settle();
    Wait(1);
    EXPECT_EQ(game->tries, 2);
    // Otherwise the first case's preloader would still be there when the second case takes the
    // link down and up.
    preloader->Destroy();
    Wait(0.1);
  }
  TakeLog(LogLevel::Warning);
}

// A stalled link that comes back leaves the client connected throughout: only a download that comes through tells.
TEST_F(GameDownloadsTest, OneThatComesThroughHasThoseThatFailedBeforeItTriedAgain) {
  bool linkWorks = false;
  const Ref<LinkedGame> first = AddGame("a", 2);
  const Ref<LinkedGame> second = AddGame("b", 0);
  const Ref<LinkedGame> broken = AddGame("c", 0);
  // The flag is captured by reference, so setting it below changes the answer for both games in
  // the middle of a round.
  for (const auto& game : {first, second}) game->linkWorks = [&linkWorks] { return linkWorks; };
  broken->linkWorks = [] { return false; };
  Instantiate("BoardPreloader")->Get<LeaderboardPreloadManager>()->Init();
  Wait(1);
  linkWorks = true;
  Wait(5);
  EXPECT_TRUE(first->IsGameDownload() && second->IsGameDownload());
  // Games load one after another. The first starts without a link and fails at 2 seconds; the
  // second starts then, with the link back, and needs one try. That success starts a round in
  // which the first comes through at 4 seconds, and a last round tries only the broken one.
  EXPECT_EQ(first->tries, 2);
  EXPECT_EQ(second->tries, 1);
  // Each round that brings a game on tries the rest again, and the first that brings none ends them.
  EXPECT_EQ(broken->tries, 3);
}

// Boards whose read fails: over a lost link, over a stalled one, or refused by the service.
class FailingBoard : public ILeaderBoardView {
 public:
  std::string OrderBy() const override { return "bestScore"; }
  Task<> Preload() override {
    // Makes the failure arrive through the awaited task, a frame later. Without a co_await this
    // would be a plain function that throws at its caller.
    co_await DelayFrames(1);
    std::rethrow_exception(Failure());
  }
  Task<DataCacheList> GetLeaderboardDataAsync() override { co_return {}; }
  Task<std::optional<DbRef>> GetHighlightOrderByReference() override { co_return std::nullopt; }
  Task<std::pair<DataCachePtr, bool>> IdToLeaderboardItem(std::string id, int orderByValue) override {
    co_return std::pair(nullptr, false);
  }
  Task<std::string> GetHighlightIdAsync() override { co_return ""; }
  Task<int> GetLastIndex() override { co_return -1; }

 private:
  // An exception_ptr keeps the exact type of the exception, by which the preloader tells a lost or
  // stalled link from a refusal.
  virtual std::exception_ptr Failure() const = 0;
};
class LostBoard final : public FailingBoard {
  std::exception_ptr Failure() const override { return std::make_exception_ptr(Offline("the link was lost")); }
};
class StalledBoard final : public FailingBoard {
  std::exception_ptr Failure() const override { return std::make_exception_ptr(TimedOut("the link stalled")); }
};
class RefusedBoard final : public FailingBoard {
  std::exception_ptr Failure() const override {
    return std::make_exception_ptr(
        platform::ServiceError(realtime::ErrorCode::PermissionDenied, "the read was refused"));
  }
};
// Registers the class under its name, so that the markup built in the test below can ask for it in
// leaderBoardView.
ZEMBREL_CLASS(ILeaderBoardView, LostBoard);
ZEMBREL_CLASS(ILeaderBoardView, StalledBoard);
ZEMBREL_CLASS(ILeaderBoardView, RefusedBoard);

// Only a lost or stalled link lets the downloads go on after the boards: a read that is refused ends the pass
// wherever its board stands in the list, and every board's failure is told.
TEST_F(GameDownloadsTest, ABoardsFailureOtherThanTheLinksEndsThePassWhereverTheBoardStands) {
  struct Case {
    std::vector<std::string> boards;
    bool downloads;
  };
  const Case cases[] = {
      {{"LostBoard", "RefusedBoard"}, false},
      {{"StalledBoard", "RefusedBoard", "LostBoard"}, false},
      {{"RefusedBoard", "LostBoard"}, false},
      {{"LostBoard", "StalledBoard"}, true},
  };
  for (int index = 0; const Case& c : cases) {
    SCOPED_TRACE(fmt::format("{}", fmt::join(c.boards, " ")));
    host->games.clear();
    const Ref<LinkedGame> game = AddGame(fmt::format("game{}", ++index), 0);
    std::string boards;
    for (const std::string& board : c.boards) {
      boards += fmt::format(R"(<preloadLeaderboard leaderBoardView="{}"/>)", board);
    }
    const Ref<Object> preloader =
        Build("<Object><LeaderboardPreloadManager>" + boards + "</LeaderboardPreloadManager></Object>");
    preloader->Get<LeaderboardPreloadManager>()->Init();
    Wait(1);
    EXPECT_EQ(game->tries, c.downloads ? 1 : 0);
    // A refusal leaves Init unhandled and is logged once; in the case without one, nothing of the
    // kind may appear.
    EXPECT_THAT(TakeLog(LogLevel::Unhandled), Contains(HasSubstr("the read was refused")).Times(c.downloads ? 0 : 1));
    const auto warnings = TakeLog(LogLevel::Warning);
    for (const auto& [board, message] :
         {std::pair("LostBoard", "the link was lost"), std::pair("StalledBoard", "the link stalled")}) {
      // The expected count comes from the case itself. With StalledBoard, RefusedBoard and
      // LostBoard, each link failure is told once, although LostBoard stands after the refusal;
      // with RefusedBoard and LostBoard, the stalled message appears zero times.
      EXPECT_THAT(warnings, Contains(HasSubstr(message)).Times(std::ranges::count(c.boards, board))) << board;
    }
    preloader->Destroy();
    Wait(0.1);
  }
}

}  // namespace
}  // namespace zembrel::social
