#include "social/ui/leaderboards/data/clan_search.h"

#include "engine/host/data_folder.h"
#include "platform/database.h"
#include "realtime/client/client.h"
#include "support/board_test.h"

namespace zembrel::social {
namespace {

using namespace testing;

constexpr const char* kFile = "BackendDataClanSearchCache.json";

class ClanSearchTest : public test::BoardTest {
 protected:
  std::vector<std::string> Search(const std::string& text) {
    return test::IdsOf(Await(ClanExtensions::SearchAsync(text)));
  }

  void AgeFile(int days) {
    Shared<DataFolder>().Flush();
    const auto written = std::chrono::file_clock::from_sys(NetworkNow().TimePoint() - std::chrono::days(days));
    std::filesystem::last_write_time(Shared<DataFolder>().PathOf(kFile), written);
  }

  static void TellTheNetworksTime() {
    const auto clock = std::make_shared<FakeNetworkTimestamp>();
    clock->SetFakeTime(NetworkNow());
    clock->SetIsInternet(true);
    Container::NetworkTimestamp().SetInstance(clock);
  }
};

TEST_F(ClanSearchTest, GivesExactThenNearThenFuzzyMatchesEachOnce) {
  SeedClan("shouting", "oWLS");
  SeedClan("far", "Bright");
  SeedClan("near1", "Owlets");
  SeedClan("near2", "Owlets");
  const std::string own = FoundClan("Owls").Id();
  Settle();
  EXPECT_THAT(Search("Owls"), ElementsAre(own, "near1", "near2", "shouting"));

  Seed("clansLeaderboard/far/score", 900);
  Seed("clansLeaderboard/near1/score", 1);
  EXPECT_THAT(Search(""), ElementsAre("near1", "far"));
}

TEST_F(ClanSearchTest, KeepsItsIndexForSixtyDaysAndRebuildsADamagedOne) {
  SeedClan("a", "Foxes");
  Search("Fox");
  SeedClan("b", "Fox Den");
  AgeFile(59);
  const auto stored = Await(ClanExtensions::SearchAsync("Fox"));
  ASSERT_THAT(test::IdsOf(stored), ElementsAre("a"));
  EXPECT_EQ(stored[0].Nom(), 3);

  AgeFile(61);
  EXPECT_THAT(Search("Fox"), ElementsAre("a", "b"));
  Shared<DataFolder>().Write(kFile, R"({"Foxes":[{"id":7}]})");
  AgeFile(0);
  EXPECT_THAT(Search("Fox"), ElementsAre("a", "b"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(StartsWith("-----"), StartsWith("Load BackendDataCache Error ::")));
}

// The device's clock may be set anywhere; the game's goes on from the network's time.
TEST_F(ClanSearchTest, TheIndexAgesByTheGamesClock) {
  SeedClan("a", "Foxes");
  Search("Fox");
  SeedClan("b", "Fox Den");
  PassDays(59);
  EXPECT_THAT(Search("Fox"), ElementsAre("a")) << "read from the file";
  PassDays(2);
  EXPECT_THAT(Search("Fox"), ElementsAre("a", "b"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(StartsWith("-----")));

  // Dated while the clock ran a year ahead. Until the network's time is known, the device's clock stands in, and may be
  // the one that is behind.
  SeedClan("c", "Foxglove");
  AgeFile(-365);
  EXPECT_THAT(Search("Fox"), ElementsAre("a", "b")) << "kept on the device's clock";
  EXPECT_THAT(TakeLog(LogLevel::Error), IsEmpty());
  TellTheNetworksTime();
  EXPECT_THAT(Search("Fox"), ElementsAre("a", "b", "c"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(StartsWith("-----")));
  SeedClan("d", "Fox Run");
  EXPECT_THAT(Search("Fox"), ElementsAre("a", "b", "c")) << "the file written anew is kept";
}

// Copied and written again, a row that nested this deeply ran the game out of stack.
TEST_F(ClanSearchTest, RebuildsAnIndexThatNestsTooDeeply) {
  SeedClan("a", "Foxes");
  const int depth = 1'000'000;
  Shared<DataFolder>().Write(
      kFile, R"({"Foxes":[{"id":"a","dic":)" + std::string(depth, '[') + std::string(depth, ']') + "}]}");
  AgeFile(0);
  EXPECT_THAT(Search("Fox"), ElementsAre("a"));
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("nests deeper")));
}

// Each would put a clan without a name or a key among the close matches, in place of the clan searched for.
TEST_F(ClanSearchTest, RebuildsAnIndexWithARowThatNamesNoClan) {
  SeedClan("a", "Foxes");
  for (const char* text :
       {R"({"Foxes":[{"id":"","dic":{"name":"Foxes"}}]})", R"({"Foxes":[{"id":"a/name","dic":{"name":"Foxes"}}]})",
        R"({"Foxes":[{"id":"x","dic":["Foxes"]}]})", R"({"Foxes":[{"id":"x","dic":"Foxes"}]})",
        R"({"Foxes":[{"id":"x","dic":{}}]})", R"({"Foxes":[{"id":"x","dic":{"icon":"i"}}]})",
        R"({"Foxes":[{"id":"x","dic":{"name":""}}]})"}) {
    Shared<DataFolder>().Write(kFile, text);
    AgeFile(0);
    EXPECT_THAT(Search("Fox"), ElementsAre("a")) << text;
    EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(StartsWith("Load BackendDataCache Error ::"))) << text;
  }
}

// A clan node that holds no name, as one left half written, has no place in the index: kept there, it would make every
// later search refuse the file and read the newest clans again.
TEST_F(ClanSearchTest, AClanWithoutANameLeavesTheIndexUsable) {
  SeedClan("a", "Foxes");
  service->Set("clans/b/nom", 2);
  service->Set("clans/c", "Foxes");
  EXPECT_THAT(Search("Fox"), ElementsAre("a"));
  SeedClan("d", "Fox Den");
  EXPECT_THAT(Search("Fox"), ElementsAre("a")) << "the index was read from the file";
  EXPECT_THAT(TakeLog(LogLevel::Error), IsEmpty());
}

// Else the index could never be stored, and every search read the newest clans from the service again. What stands
// there is moved whole: a folder keeps what it holds, a link is moved as a link and what it leads to stays, and a thing
// set aside before keeps its name.
TEST_F(ClanSearchTest, WhatStandsInTheFilesPlaceIsSetAsideOnceAndTheIndexIsStored) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::function<void(const fs::path&)> putInTheWay;
    std::string keptAs;
    bool link = false;
  };
  const std::string bad = std::string(kFile) + ".bad";
  const Case cases[] = {
      {"a folder", [](const fs::path& file) { fs::create_directories(file / "inner"); }, bad},
      {"a link to a folder",
       [](const fs::path& file) {
         fs::create_directories(file.parent_path() / "elsewhere/inner");
         fs::create_directory_symlink("elsewhere", file);
       },
       bad, true},
      {"a folder, with one set aside before",
       [](const fs::path& file) {
         fs::create_directories(file.string() + ".bad/earlier");
         fs::create_directories(file / "inner");
       },
       bad + "2"},
  };
  SeedClan("a", "Foxes");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const std::string& name : {std::string(kFile), bad, bad + "2", std::string("elsewhere")}) {
      fs::remove_all(DataPath() / name);
    }
    Seed("clans/b", nullptr);
    c.putInTheWay(DataPath() / kFile);
    EXPECT_THAT(Search("Fox"), ElementsAre("a"));
    EXPECT_TRUE(Shared<DataFolder>().Flush());
    SeedClan("b", "Fox Den");
    EXPECT_THAT(Search("Fox"), ElementsAre("a")) << "the index was read from the file";
    EXPECT_THAT(TakeLog(LogLevel::Error),
                ElementsAre(AllOf(HasSubstr("Is a directory"), HasSubstr("kept as " + c.keptAs))));
    EXPECT_TRUE(fs::exists(DataPath() / c.keptAs / "inner"));
    if (c.keptAs != bad) EXPECT_TRUE(fs::exists(DataPath() / bad / "earlier"));
    EXPECT_EQ(fs::is_symlink(DataPath() / c.keptAs), c.link);
    if (c.link) EXPECT_TRUE(fs::exists(DataPath() / "elsewhere/inner"));
  }
}

// The index is kept for weeks: a clan deleted or changed since it was written is read as it stands now.
TEST_F(ClanSearchTest, CloseMatchesAreTheClansAsTheyStandNow) {
  SeedClan("a", "Foxes");
  SeedClan("b", "Fox Den");
  EXPECT_THAT(Search("Fox"), ElementsAre("a", "b"));
  Seed("clans/b", nullptr);
  Seed("clans/a/nom", 7);
  const auto found = Await(ClanExtensions::SearchAsync("Fox"));
  ASSERT_THAT(test::IdsOf(found), ElementsAre("a"));
  EXPECT_EQ(found[0].Nom(), 7);
}

// Offline, or where a clan cannot be read now, the index's own row stands for it.
TEST_F(ClanSearchTest, CloseMatchesThatCannotBeReadNowAreShownAsTheIndexHasThem) {
  SeedClan("a", "Foxes");
  SeedClan("b", "Fox Den");
  EXPECT_THAT(Search("Fox"), ElementsAre("a", "b"));
  platform::RealtimeClient().GoOffline();
  EXPECT_THAT(Search("Fox"), ElementsAre("a", "b"));

  // An index from an earlier run may name a clan that this device has never read.
  Shared<DataFolder>().Write(kFile, R"({"Foxes":[{"id":"a","dic":{"name":"Foxes"}}],)"
                                    R"("Fox Trot":[{"id":"unseen","dic":{"name":"Fox Trot","nom":2}}]})");
  AgeFile(0);
  const auto offline = Await(ClanExtensions::SearchAsync("Fox"));
  ASSERT_THAT(test::IdsOf(offline), ElementsAre("a", "unseen"));
  EXPECT_EQ(offline[1].Nom(), 2);
  platform::RealtimeClient().GoOnline();
  EXPECT_THAT(Search("Fox"), ElementsAre("a")) << "read as it stands, once the service answers";
}

TEST_F(ClanSearchTest, GivesAtMostAHundredCloseMatches) {
  for (int i = 0; i < 120; ++i) service->Set(fmt::format("clans/c{}/name", i), fmt::format("Fox {}", i));
  EXPECT_THAT(Search("Fox"), SizeIs(ClanExtensions::kResultLimit));
}

}  // namespace
}  // namespace zembrel::social
