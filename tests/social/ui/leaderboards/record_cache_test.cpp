/*
 * Runs the cache of player and clan records against a seeded database, a virtual clock and the
 * file it is saved in. A test looks an id up, changes the database behind the cache, and looks
 * again, so that a kept answer and a fresh one differ. Restart() makes the next answers depend on
 * what was saved, while DataCacheManager::Load() reads the file apart from the live cache. Time
 * passes by moving the clock and then calling Refresh(), which decides for itself whether it is
 * due.
 */
#include "engine/host/data_folder.h"
#include "social/ui/leaderboards/data/data_cache_manager.h"
#include "social/ui/leaderboards/data/leaderboard_info_ex.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

constexpr const char* kFile = "BackendDataCache.json";
// In seconds, the unit that the virtual clock advances by.
constexpr double kHour = 3600;

class RecordCacheTest : public test::BoardTest {
 protected:
  void SetUp() override {
    BoardTest::SetUp();
    SeedClan("owls", "Owls");
    SeedPlayer("ann", "owls");
  }

  UserDataCache LookUp(const std::string& id) { return Await(RecordCache().GetUserData(id)); }
  void RefreshAfter(double hours) {
    Shared<VirtualClock>().Advance(hours * kHour);
    Await(RecordCache().Refresh());
  }
};

TEST_F(RecordCacheTest, ServesARecordWithItsClanAfterARestartWithoutReadingIt) {
  LookUp("ann");
  // With both records gone from the database, the name and the clan can come only from the saved
  // file.
  Seed("users/ann", nullptr);
  Seed("clans/owls", nullptr);
  Restart();
  // A find() of 0 means that the file begins with this text, so the order of its members and their
  // short keys are checked too.
  EXPECT_EQ(Shared<DataFolder>().Read(kFile)->find(R"({"blackList":[],"clanDataCaches":{"owls":{"n":"Owls","i":)"), 0);

  UserLeaderboardInfoEx entry;
  entry.id = "ann";
  // The task is not awaited: a cached record has to fill the entry within the call.
  ASSERT_TRUE(entry.BuildDataAsync().IsDone());
  EXPECT_TRUE(entry.isBuild);
  EXPECT_EQ(std::tie(entry.name, entry.level, entry.avatar, entry.clanName, entry.clanIcon),
            std::tuple("Player ann", 7, "avatar_3", "Owls", "emblem_2"));
}

TEST_F(RecordCacheTest, TheDailyRefreshFindsThatAPlayerHasLeftTheClanAndDropsWhatIsNotUsed) {
  SeedPlayer("bob");
  LookUp("ann");
  Seed("users/ann/clanId", nullptr);
  int refreshes = 0;  // The hook hears only of a refresh that ran.
  RecordCache().refreshCallback = [&refreshes] { ++refreshes; };
  // 23 hours fall short of a day, so the old clan stands; the 2 that follow make 25.
  RefreshAfter(23);
  EXPECT_EQ(LookUp("ann").ClanName(), "Owls");
  EXPECT_EQ(refreshes, 0);
  RefreshAfter(2);
  EXPECT_EQ(LookUp("ann").ClanName(), "");
  EXPECT_EQ(refreshes, 1);
  // The hook refers to a local counter and must not outlive it.
  RecordCache().refreshCallback = {};

  // By the last refresh Ann was looked up 2 + 29 = 31 days ago and Bob 29, so the limit for unused
  // records lies between the two. Bob has no clan, which leaves no clan in use.
  Shared<VirtualClock>().Advance(48 * kHour);
  LookUp("bob");
  RefreshAfter(29 * 24);
  EXPECT_THAT(DataCacheManager::Load().Records().userDataCaches, ElementsAre(Key("bob")));
  EXPECT_THAT(RecordCache().Records().clanDataCaches, IsEmpty());
}

// A device whose date was set ahead and then put back has refreshed "in the future"; waiting for that date to come
// round would leave the names and clans as they were for as long.
TEST_F(RecordCacheTest, AClockPutBackAfterARefreshInTheFutureRefreshesAgainADayLater) {
  LookUp("ann");
  const DateTime today = DateTime::Utc(Time::Now());
  Shared<VirtualClock>().SetNow(today.AddDays(20).TimePoint());
  Await(RecordCache().Refresh());
  // The last refresh now lies 18 days ahead. A plain test for a day gone by would hold the next
  // one back for 19 days.
  Shared<VirtualClock>().SetNow(today.AddDays(2).TimePoint());
  Seed("users/ann/clanId", nullptr);
  Await(RecordCache().Refresh());
  EXPECT_EQ(LookUp("ann").ClanName(), "");

  // The refresh on day 2 has to count as the latest one, so the daily wait starts again from
  // there: 23 hours are too few, 25 are enough.
  Seed("users/ann/clanId", "owls");
  RefreshAfter(23);
  EXPECT_EQ(LookUp("ann").ClanName(), "") << "a day has not passed since";
  RefreshAfter(2);
  EXPECT_EQ(LookUp("ann").ClanName(), "Owls");
}

TEST_F(RecordCacheTest, ThePlayersOwnNewNameShowsAtOnce) {
  // The old name is cached first, so the rename itself has to reach the cache: no time passes and
  // no refresh is asked for.
  LookUp(me.id);
  Await(User::RenameAsync("Clara"));
  EXPECT_EQ(LookUp(me.id).name, "Clara");
}

TEST_F(RecordCacheTest, AMissingRecordIsNeverReadAgainAndAnIdThatIsNoKeyNamesNothing) {
  EXPECT_FALSE(LookUp("ghost").IsFound());
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre("UserData Not Found  ::ghost"));
  SeedPlayer("ghost");
  Restart();
  // An empty id or one with a slash would lead to some other place in the database than a record,
  // such as the name inside Ann's.
  for (const char* id : {"ghost", "", "ann/name", "owls/"}) {
    EXPECT_FALSE(LookUp(id).IsFound()) << id;
    EXPECT_FALSE(Await(RecordCache().GetClanData(id)).IsFound()) << id;
  }
  EXPECT_THAT(RecordCache().Records().blackList, ElementsAre("ghost"));
}

// A new account's record may be written after its first board has been read; his own row must show from then on.
TEST_F(RecordCacheTest, ThePlayersOwnRecordIsNeverBlackListed) {
  Seed("users/" + me.id, nullptr);
  EXPECT_FALSE(LookUp(me.id).IsFound());
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre("UserData Not Found  ::" + me.id));
  RecordCache().Save();
  Restart();
  SeedPlayer(me.id, "owls");
  const UserDataCache own = LookUp(me.id);
  EXPECT_EQ(std::tie(own.name, own.clanData.name), std::tuple("Player " + me.id, "Owls"));
  EXPECT_THAT(RecordCache().Records().blackList, IsEmpty());
}

TEST_F(RecordCacheTest, AFileThatCannotBeUsedGivesAnEmptyCache) {
  const auto expectEmpty = [this] {
    // Several texts hold a good blackList ahead of the bad member, so an empty list shows that
    // nothing is kept of a file that fails halfway.
    EXPECT_THAT(DataCacheManager::Load().Records().blackList, IsEmpty());
    EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(StartsWith("Load BackendDataCache Error ::")));
  };
  std::string deep = R"({"userDataCaches":)";
  // The outer object and 100,000 nested ones need 100,001 closing braces. The text is well formed,
  // so its depth alone has to be refused, without exhausting the stack.
  for (int level = 0; level < 100'000; ++level) deep += R"({"a":)";
  deep += "1" + std::string(100'001, '}');
  for (const std::string& text :
       {std::string("{"), std::string("[1]"),
        std::string(R"({"blackList":["x"],"userDataCaches":{"a":{"lv":"high"}}})"),
        // Past an int: read as it stands, the level would come round to a negative one.
        std::string(R"({"blackList":["x"],"userDataCaches":{"a":{"lv":3000000000}}})"),
        std::string(R"({"blackList":["x"],"clanDataCaches":{"b":{"m":-3000000000}}})"), deep}) {
    Shared<DataFolder>().Write(kFile, text);
    expectEmpty();
  }
}

// Members the reader does not know are ignored, whatever number they hold.
TEST_F(RecordCacheTest, AFileWithMembersItDoesNotKnowLoadsWhole) {
  for (const char* text : {R"({"blackList":["x"],"savedAt":1767225600000,"userDataCaches":{"a":{"n":"Ann","lv":3}}})",
                           R"({"blackList":["x"],"userDataCaches":{"a":{"n":"Ann","lv":3,"t":-1767225600000}}})"}) {
    Shared<DataFolder>().Write(kFile, text);
    const CachedRecords records = DataCacheManager::Load().Records();
    EXPECT_THAT(records.blackList, ElementsAre("x")) << text;
    ASSERT_THAT(records.userDataCaches, ElementsAre(Key("a"))) << text;
    EXPECT_EQ(std::tie(records.userDataCaches.at("a").name, records.userDataCaches.at("a").level), std::tuple("Ann", 3))
        << text;
    EXPECT_THAT(TakeLog(LogLevel::Error), IsEmpty()) << text;
  }
}

TEST_F(RecordCacheTest, AFolderInTheFilesPlaceIsSetAsideOnceAndTheCacheIsSavedAgain) {
  Restart([&] {
    std::filesystem::remove(DataPath() / kFile);
    // The inner folder keeps the outer one from being empty, so a plain remove cannot clear the
    // way for the file.
    std::filesystem::create_directories(DataPath() / kFile / "inner");
  });
  LookUp("ann");
  // One logged error for three saves shows that the first has freed the path for the others.
  for (int save = 0; save < 3; ++save) RecordCache().Save();
  EXPECT_TRUE(Shared<DataFolder>().Flush());
  EXPECT_THAT(TakeLog(LogLevel::Error),
              ElementsAre(AllOf(HasSubstr("Is a directory"), HasSubstr("kept as BackendDataCache.json.bad"))));
  EXPECT_TRUE(std::filesystem::exists(DataPath() / "BackendDataCache.json.bad/inner"));
  EXPECT_THAT(DataCacheManager::Load().Records().userDataCaches, ElementsAre(Key("ann")));
}

}  // namespace
}  // namespace zembrel::social
