#include <filesystem>
#include <functional>
#include <limits>

#include "city_fixture.h"
#include "engine/async/tween_node.h"
#include "engine/canvas/button.h"
#include "engine/host/data_folder.h"
#include "minigames/kit/remote_writes.h"
#include "minigames/pavlune/bezier.h"
#include "minigames/pavlune/catalogues.h"
#include "minigames/pavlune/level_progress.h"
#include "minigames/pavlune/mini_game_pavlune.h"
#include "minigames/pavlune/quote_helper.h"
#include "shell/audio/audio_manager.h"
#include "support/fake_progress.h"

namespace zembrel::pavlune::test {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::IsEmpty;

class PlayerDataTest : public zembrel::test::BackendTest {
 protected:
  PlayerDataTest() { Provide<social::IProgress>(progress); }
  void TearDown() override {}
  int Stock(const std::string& key) { return Stored("pavlune/users/{}/{}", player.id, key).AsInt(); }
  // Stores the key's value on the service, as another build or a hand edit may have, and lets the device see it.
  void Seed(const std::string& key, const social::Value& value) {
    service->Set(fmt::format("pavlune/users/{}/{}", player.id, key), value);
    player.Client().Sync();
    Settle();
  }
  void Fill() {
    Await(PlayerDBCache_Pavlune::InitCache(cache));
    Settle();
  }

  Player player = AddPlayer("bo");
  // The one visit's, as the entry registers it.
  std::shared_ptr<PlayerDBCache_Pavlune> cache = std::make_shared<PlayerDBCache_Pavlune>();
  std::shared_ptr<zembrel::test::FakeProgress> progress = std::make_shared<zembrel::test::FakeProgress>();
};

TEST_F(PlayerDataTest, ANewAccountGetsTheGiftOncePerFlag) {
  Fill();
  EXPECT_TRUE(cache->initCompleted);
  for (const std::string key : {"magnetInv", "undoInv", "compassInv", "freezeTimeInv"}) EXPECT_EQ(Stock(key), 10);
  EXPECT_TRUE(Stored("pavlune/users/{}/lightningInv", player.id).IsNull());
  EXPECT_EQ(cache->magnet, 10);
  EXPECT_TRUE(cache->isFirstLogin);
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::Contains(HasSubstr("各道具赠送10个")));

  // A later entry gives nothing; one whose flag was removed gets ten more.
  Fill();
  EXPECT_EQ(Stock("undoInv"), 10);
  Await(platform::RemoveValueAsync(PlayerDB_Pavlune::isFirstLogin()));
  Fill();
  EXPECT_EQ(Stock("undoInv"), 20);

  // A stock near the int range's end is filled to that end, past which it would read as none at all.
  Await(platform::SetValueAsync(PlayerDB_Pavlune::undoInv(), std::numeric_limits<int>::max() - 3));
  Await(platform::RemoveValueAsync(PlayerDB_Pavlune::isFirstLogin()));
  Fill();
  EXPECT_EQ(Stock("undoInv"), std::numeric_limits<int>::max());
  EXPECT_EQ(cache->undo, std::numeric_limits<int>::max());
}

// The screens see each value once it is read: with the service slow to answer, the stocks that the device already
// follows show while the rest are still on their way.
TEST_F(PlayerDataTest, AFillKeepsEachValueAsItIsRead) {
  Subscriptions screens;
  for (const char* key : {"magnetInv", "undoInv"}) {
    Await(platform::SetValueAsync(PlayerDB_Pavlune::GetReference(key), 4));
    screens.Add(social::OnIntValueChangedAsObservable(PlayerDB_Pavlune::GetReference(key)).Subscribe([](int) {}));
  }
  screens.Add(social::OnIntValueChangedAsObservable(PlayerDB_Pavlune::coins()).Subscribe([](int) {}));
  Settle();
  player.Client().SetLinkFault(realtime::LinkFault::Stall);
  const Task<> fill = PlayerDBCache_Pavlune::InitCache(cache);
  Frames(10);
  EXPECT_EQ(cache->magnet, 4);
  EXPECT_EQ(cache->undo, 4);
  EXPECT_FALSE(cache->initCompleted);
  player.Client().SetLinkFault(realtime::LinkFault::None);
  Await(fill);
  Settle();
  EXPECT_TRUE(cache->initCompleted);
  EXPECT_EQ(cache->magnet, 4 + kFirstLoginGift);
}

// A fill that fails part-way, offline with only some keys on the device, still follows the values it kept: a spend
// here or a change on another device shows in the cache, so the screens never offer a stock that is gone.
TEST_F(PlayerDataTest, AFillThatFailsPartWayFollowsTheValuesItKept) {
  Subscriptions screens;
  Await(platform::SetValueAsync(PlayerDB_Pavlune::magnetInv(), 1));
  for (const auto& followed : {PlayerDB_Pavlune::magnetInv(), PlayerDB_Pavlune::coins()}) {
    screens.Add(social::OnIntValueChangedAsObservable(followed).Subscribe([](int) {}));
  }
  Settle();
  player.Client().SetLinkFault(realtime::LinkFault::Down);
  EXPECT_ANY_THROW(Await(PlayerDBCache_Pavlune::InitCache(cache)));
  ASSERT_FALSE(cache->initCompleted);
  ASSERT_EQ(cache->magnet, 1);
  minigames::SpendStock(PlayerDB_Pavlune::magnetInv());
  Settle();
  EXPECT_EQ(cache->magnet, 0) << "spent here";
  player.Client().SetLinkFault(realtime::LinkFault::None);
  Settle();
  ASSERT_EQ(Stock("magnetInv"), 0);
  service->Set(fmt::format("pavlune/users/{}/magnetInv", player.id), 3);
  Settle();
  EXPECT_EQ(cache->magnet, 3) << "bought on another device";
}

// The gift's flag and its stocks reach the disk together: a kill at the end of the frame in which the device first
// holds any of them leaves all of them, so the next start neither gives the gift again nor goes without it.
TEST_F(PlayerDataTest, AKillAsTheGiftIsGivenNeitherLosesNorDoublesIt) {
  // The city's keys are followed, as its screens do, so that the fill reads them from the device while nothing leaves
  // it: whatever the gift writes stays in the device's queue.
  bool given = false;
  Subscriptions followed;
  followed.Add(social::OnBoolValueChangedAsObservable(PlayerDB_Pavlune::isFirstLogin()).Subscribe([&given](bool value) {
    given = given || value;
  }));
  for (const char* key :
       {"magnetInv", "undoInv", "compassInv", "freezeTimeInv", "lightningInv", "extraTimeInv", "winningStreak"}) {
    followed.Add(
        social::OnIntValueChangedAsObservable(PlayerDB_Pavlune::GetReference(key)).Subscribe([&given](int value) {
          given = given || value > 0;
        }));
  }
  Settle();
  player.Client().SetLinkFault(realtime::LinkFault::Stall);
  PlayerDBCache_Pavlune::InitCache(cache).Forget();
  while (!given) Frames(1);
  Shared<DataFolder>().WaitUntilIdle();
  const std::filesystem::path onDisk = DataPath().parent_path() / (DataPath().filename().string() + "-killed");
  std::filesystem::copy(DataPath(), onDisk, std::filesystem::copy_options::recursive);
  followed.Clear();
  player.connection.reset();
  RestartWorld([&] {
    std::filesystem::remove_all(DataPath());
    std::filesystem::rename(onDisk, DataPath());
  });
  player.connection = Connect("bo");
  ASSERT_EQ(social::User::Id(), player.id);
  Provide<social::IProgress>(progress);
  cache = std::make_shared<PlayerDBCache_Pavlune>();
  Fill();
  for (const std::string key : {"magnetInv", "undoInv", "compassInv", "freezeTimeInv"}) {
    EXPECT_EQ(Stock(key), kFirstLoginGift) << key;
  }
  EXPECT_EQ(Stored("pavlune/users/{}/isFirstLogin", player.id), true);
}

// Two fills that overlap, in one visit or in a visit left at once and the next one, give the gift once; the fill of
// the visit that was left keeps nothing alive, and the cache that stays follows the keys.
TEST_F(PlayerDataTest, TwoFillsThatOverlapGiveOneGiftAndTheCacheFollowsTheKeys) {
  for (const bool firstVisitLeft : {false, true}) {
    SCOPED_TRACE(firstVisitLeft ? "the first visit left" : "one visit");
    const Player account = AddPlayer(firstVisitLeft ? "cy" : "di");
    cache = std::make_shared<PlayerDBCache_Pavlune>();
    auto firstCache = firstVisitLeft ? std::make_shared<PlayerDBCache_Pavlune>() : cache;
    const std::weak_ptr<PlayerDBCache_Pavlune> first = firstCache;
    const Task<> firstFill = PlayerDBCache_Pavlune::InitCache(firstCache);
    if (firstVisitLeft) firstCache.reset();
    EXPECT_EQ(first.expired(), firstVisitLeft);
    const Task<> second = PlayerDBCache_Pavlune::InitCache(cache);
    Await(second);
    Await(firstFill);
    Settle();
    EXPECT_EQ(Stored("pavlune/users/{}/compassInv", account.id).AsInt(), 10);
    EXPECT_TRUE(cache->initCompleted);
    Await(platform::SetValueAsync(PlayerDB_Pavlune::winningStreak(), 4));
    Settle();
    EXPECT_EQ(cache->winningStreak, 4);
    EXPECT_EQ(cache->compass, 10);
  }
}

// Two devices of one account enter the city for the first time at once: the tablet offline, from its copy of the
// city's keys, and this one online. The service takes one gift, this one's, and refuses the tablet's whole when it
// comes, so each stock holds the gift once, and the tablet's cache shows what the service holds.
TEST_F(PlayerDataTest, TwoDevicesThatEnterForTheFirstTimeAtOnceGetOneGift) {
  const platform::Credential credential = platform::Credential::Social("bo", "secret");
  Await(platform::LinkAsync(credential));
  const auto tablet = Connect("tablet");
  Await(platform::SignInAsync(credential));
  ASSERT_EQ(social::User::Id(), player.id);
  Subscriptions screens;
  screens.Add(social::OnBoolValueChangedAsObservable(PlayerDB_Pavlune::isFirstLogin()).Subscribe([](bool) {}));
  for (const char* key :
       {"magnetInv", "undoInv", "compassInv", "freezeTimeInv", "lightningInv", "extraTimeInv", "winningStreak"}) {
    screens.Add(social::OnIntValueChangedAsObservable(PlayerDB_Pavlune::GetReference(key)).Subscribe([](int) {}));
  }
  Settle();
  tablet->GetClient().SetLinkFault(realtime::LinkFault::Down);
  const auto tabletCache = std::make_shared<PlayerDBCache_Pavlune>();
  Await(PlayerDBCache_Pavlune::InitCache(tabletCache));
  Settle();
  ASSERT_EQ(tabletCache->magnet, kFirstLoginGift) << "given on the tablet's copy";

  As(player);
  Fill();
  tablet->GetClient().SetLinkFault(realtime::LinkFault::None);
  Settle();
  for (const std::string key : {"magnetInv", "undoInv", "compassInv", "freezeTimeInv"}) {
    EXPECT_EQ(Stock(key), kFirstLoginGift) << key;
  }
  EXPECT_EQ(tabletCache->magnet, kFirstLoginGift);
  EXPECT_EQ(cache->magnet, kFirstLoginGift);
}

// The page of games shows the city's next level from the levels won; at the top of the int range, as a damaged or
// foreign write may leave it, the level shown is still one more, and a level won keeps the count there.
TEST_F(PlayerDataTest, TheProgressTextCountsFromTheLevelsWon) {
  const Ref<MiniGame_Pavlune> game = Object::Create("City")->Add<MiniGame_Pavlune>();
  EXPECT_EQ(Await(game->GameInfo()), "Level : 1") << "nothing stored";
  constexpr int kMost = std::numeric_limits<int>::max();
  for (const auto& [won, text] : {std::pair{0, "Level : 1"},
                                  {4, "Level : 5"},
                                  {-2, "Level : 1"},
                                  {kMost - 1, "Level : 2147483647"},
                                  {kMost, "Level : 2147483648"}}) {
    progress->Stored(social::Level::City).Set(won);
    EXPECT_EQ(Await(game->GameInfo()), text) << won;
  }
  Await(MoveOnOneLevel());
  EXPECT_EQ(progress->Stored(social::Level::City).Get(), kMost);
}

// The streak of wins is an addition that the service makes, and stops at the int range's end, where the addition took
// it past the range and it read back as no streak at all.
TEST_F(PlayerDataTest, AWinCountsInTheStreakUpToTheIntRangesEnd) {
  constexpr int kMost = std::numeric_limits<int>::max();
  for (const auto& [streak, after] : {std::pair{0, 1}, {4, 5}, {kMost - 1, kMost}, {kMost, kMost}}) {
    Await(platform::SetValueAsync(PlayerDB_Pavlune::winningStreak(), streak));
    Await(RecordWin());
    Settle();
    EXPECT_EQ(Stored("pavlune/users/{}/winningStreak", player.id), social::Value(after)) << streak;
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), IsEmpty());
}

// A win moves the level and the streak in the same frame, online or not: a game killed at any frame of it keeps both
// or neither, where the level was raised a frame before the streak.
TEST_F(PlayerDataTest, AWinMovesTheLevelAndTheStreakTogether) {
  Fill();
  for (const realtime::LinkFault fault :
       {realtime::LinkFault::None, realtime::LinkFault::Stall, realtime::LinkFault::Down}) {
    SCOPED_TRACE(static_cast<int>(fault));
    progress->Stored(social::Level::City).Set(12);
    Seed("winningStreak", 3);
    player.Client().SetLinkFault(fault);
    const Task<> win = RecordWin();
    for (int frame = 0; frame < 10 && !win.IsDone(); ++frame) {
      EXPECT_EQ(progress->Stored(social::Level::City).Get() - 12, cache->winningStreak - 3) << frame;
      Frames(1);
    }
    EXPECT_EQ(progress->Stored(social::Level::City).Get(), 13);
    EXPECT_EQ(cache->winningStreak, 4);
    player.Client().SetLinkFault(realtime::LinkFault::None);
    Settle();
  }
}

// The streak counts levels won in a row: a win of the level that another device has recorded since it was chosen
// moves nothing on, and steps the streak no further either, where the same level won on two devices counted twice.
TEST_F(PlayerDataTest, TheSameLevelWonOnTwoDevicesStepsTheStreakOnce) {
  struct Case {
    const char* what;
    int chosenAt;               // the levels won as the level was chosen; 12 are recorded now
    std::pair<int, int> after;  // levels won, streak
  };
  const Case cases[] = {
      {"a level that no other device has won", 12, {13, 4}},
      {"the level that another device has won meanwhile", 11, {12, 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    progress->Stored(social::Level::City).Set(12);
    Seed("winningStreak", 3);
    Await(RecordWin(c.chosenAt));
    Settle();
    EXPECT_EQ(std::pair(progress->Stored(social::Level::City).Get(), Stock("winningStreak")), c.after);
  }
}

// A streak or a stock stored as a text or a flag, which the game reads and shows as a number, goes on from what it
// reads and is a number after it: a win, where the service's addition took it for 0 and the streak started again, and
// the first-login gift given again, where the stock lost what it held. A number or nothing is added to as before.
TEST_F(PlayerDataTest, ACountStoredAsATextOrAFlagGoesOnFromWhatItReads) {
  Fill();
  const auto win = [this] { Await(RecordWin()); };
  const auto giftAgain = [this] {
    Await(platform::RemoveValueAsync(PlayerDB_Pavlune::isFirstLogin()));
    Fill();
  };
  const struct {
    std::string key;
    social::Value stored;
    std::function<void()> act;
    int after;
  } cases[] = {
      {"winningStreak", "12", win, 13}, {"winningStreak", true, win, 2},
      {"winningStreak", 12, win, 13},   {"winningStreak", social::Value(), win, 1},
      {"undoInv", "3", giftAgain, 13},  {"compassInv", true, giftAgain, 11},
      {"magnetInv", 3, giftAgain, 13},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key + " " + c.stored.ToJson());
    Seed(c.key, c.stored);
    c.act();
    EXPECT_EQ(Stored("pavlune/users/{}/{}", player.id, c.key), social::Value(c.after));
  }
  EXPECT_EQ(cache->winningStreak, 1);
}

// A count stored as a text still keeps every other change made to it meanwhile: two grants at once both count, and a
// use or a win made offline keeps what another device added while this one was away.
TEST_F(PlayerDataTest, ACountStoredAsATextKeepsWhatElseChangesItMeanwhile) {
  Fill();
  Seed("magnetInv", "2");
  minigames::AddAsRead(PlayerDB_Pavlune::magnetInv(), 1);
  minigames::AddAsRead(PlayerDB_Pavlune::magnetInv(), 1);
  EXPECT_EQ(Stored("pavlune/users/{}/magnetInv", player.id), social::Value(4));

  const struct {
    std::string key;
    std::function<void()> act;
    int after;
  } cases[] = {
      {"undoInv", [] { minigames::SpendAsRead(PlayerDB_Pavlune::undoInv()); }, 4},
      {"winningStreak", [] { RecordWin().Forget(); }, 6},
  };
  for (const auto& c : cases) {
    const std::string path = fmt::format("pavlune/users/{}/{}", player.id, c.key);
    SCOPED_TRACE(path);
    Seed(c.key, "2");
    player.Client().SetLinkFault(realtime::LinkFault::Down);
    Settle();
    // Another device makes it a number and adds three to it.
    service->Set(path, 5);
    c.act();
    Settle();
    player.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(3);
    EXPECT_EQ(Stored("{}", path), social::Value(c.after));
  }
}

// A change that a game makes to a booster stock, and the stock that the service holds after it.
struct StockChange {
  std::string key;
  std::function<void()> change;
  int after;
};

// A stock's change goes to the device's disk in the frame in which the game makes it, also on a link that answers
// nothing: a kill then keeps it, and the next start sends it. The device has read each stock before, as the screens
// that show it have, and follows none of them now.
TEST_F(PlayerDataTest, AStockChangedOnAStalledLinkOutlivesAKill) {
  const StockChange cases[] = {
      {"magnetInv", [] { minigames::AddToStock(PlayerDB_Pavlune::magnetInv(), 2); }, 5},
      {"undoInv", [] { minigames::SpendAsRead(PlayerDB_Pavlune::undoInv()); }, 2},
      {"compassInv", [] { minigames::AddAsRead(PlayerDB_Pavlune::compassInv(), 1); }, 4},
  };
  for (const auto& c : cases) {
    Seed(c.key, 3);
    Await(platform::GetValueAsync(PlayerDB_Pavlune::GetReference(c.key)));
  }
  player.Client().SetLinkFault(realtime::LinkFault::Stall);
  for (const auto& c : cases) c.change();
  Frames(3);
  Shared<DataFolder>().WaitUntilIdle();
  const std::filesystem::path onDisk = DataPath().parent_path() / (DataPath().filename().string() + "-killed");
  std::filesystem::copy(DataPath(), onDisk, std::filesystem::copy_options::recursive);
  player.connection.reset();
  RestartWorld([&] {
    std::filesystem::remove_all(DataPath());
    std::filesystem::rename(onDisk, DataPath());
  });
  player.connection = Connect("bo");
  Settle();
  for (const auto& c : cases) EXPECT_EQ(Stock(c.key), c.after) << c.key;
}

// A stock that the device read as a text and follows no longer may have been settled and spent on another device
// since: the change goes on from what the service holds, and brings back none of what was spent there.
TEST_F(PlayerDataTest, AStockReadAsATextThatAnotherDeviceSpentSinceKeepsThatSpend) {
  const StockChange cases[] = {
      {"magnetInv", [] { minigames::AddToStock(PlayerDB_Pavlune::magnetInv(), 1); }, 2},
      {"undoInv", [] { minigames::SpendAsRead(PlayerDB_Pavlune::undoInv()); }, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    Seed(c.key, "3");
    Await(platform::GetValueAsync(PlayerDB_Pavlune::GetReference(c.key)));
    service->Set(fmt::format("pavlune/users/{}/{}", player.id, c.key), 1);
    c.change();
    EXPECT_EQ(Stock(c.key), c.after);
  }
}

// A booster's stock is an addition that the service makes: a spend on this device and a purchase on another, at once,
// both count.
TEST_F(PlayerDataTest, AStockChangedOnTwoDevicesAtOnceKeepsBothChanges) {
  Fill();
  ASSERT_EQ(Stock("magnetInv"), 10);
  player.Client().SetLinkFault(realtime::LinkFault::Down);
  minigames::IncDataAsync(PlayerDB_Pavlune::magnetInv(), -1);
  minigames::IncDataWithLvAsync(PlayerDB_Pavlune::undoInv(), -2);
  for (const char* key : {"magnetInv", "undoInv"}) service->Set(fmt::format("pavlune/users/{}/{}", player.id, key), 15);
  player.Client().SetLinkFault(realtime::LinkFault::None);
  EXPECT_EQ(Stock("magnetInv"), 14);
  EXPECT_EQ(Stock("undoInv"), 13);
}

class CatalogueTest : public zembrel::test::EngineTest {};

TEST_F(CatalogueTest, AliasesShareAnIdAndOneDefaultDrawing) {
  const Ref<Object> root = Build(R"(<Object>
    <Object name="A1"><pavlune.Item_MorvaneEditor _itemName="A1"/></Object>
    <Object name="A2"><pavlune.Item_MorvaneEditor _itemName="A2"/></Object>
    <Object name="A3"><pavlune.Item_MorvaneEditor _itemName="A3"/></Object>
    <Object name="B1"><pavlune.Item_MorvaneEditor _itemName="B1"/></Object>
    <Object name="Z"><pavlune.Item_MorvaneEditor _itemName="Z"/></Object>
    <pavlune.ItemAliasSO>
      <aliasList item="A1" itemName="A" isDefault="true"/>
      <aliasList item="A2" itemName="A"/>
      <aliasList item="A3" itemName="A" isDefault="true"/>
      <aliasList item="B1" itemName="B"/>
    </pavlune.ItemAliasSO>
  </Object>)");
  auto& aliases = *root->Get<ItemAliasSO>();
  aliases.Init();
  const auto item = [&](const std::string& name) { return root->Find(name)->Get<Item_MorvaneEditor>(); };
  EXPECT_EQ(aliases.GetItemName(*item("A2")), "A");
  EXPECT_EQ(aliases.GetItemName(*item("Z")), "Z");
  EXPECT_EQ(aliases.GetDefaultItem(*item("A3")), item("A1"));
  EXPECT_FALSE(aliases.GetDefaultItem(*item("B1")));
  const auto errors = TakeLog(LogLevel::Error);
  EXPECT_THAT(errors, ElementsAre(HasSubstr("Multiple default items found with the name 'A => A3'"),
                                  HasSubstr("No default item found for the name 'B'")));

  // The authoring side adds an alias to an item that has none, as a variant; an item that has one keeps it.
  aliases.AddAlias(item("Z"), "Zed");
  aliases.AddAlias(item("A2"), "Other");
  EXPECT_EQ(aliases.GetItemName(*item("Z")), "Zed");
  EXPECT_EQ(aliases.GetItemName(*item("A2")), "A");
  ASSERT_EQ(aliases.aliasList.size(), 5u);
  EXPECT_FALSE(aliases.aliasList.back().isDefault);
}

TEST_F(CatalogueTest, TablesRefillAfterClearingAndRefuseTwoOfOneName) {
  const Ref<Object> root = Build(R"(<Object><pavlune.AudioCenter_Pavlune audioClips="Magnet, Freeze"/>
    <pavlune.TemplateCenter_Pavlune VFXTemplates="pavlune.ThreeMatch, pavlune.ThunderSpark, other.ThreeMatch"/></Object>)");
  auto& sounds = *root->Get<AudioCenter_Pavlune>();
  auto& effects = *root->Get<TemplateCenter_Pavlune>();
  for (int entry = 0; entry < 2; ++entry) {
    sounds.Init();
    effects.Init();
    EXPECT_EQ(sounds.GetAudioClipDic().size(), 2u);
    EXPECT_EQ(effects.GetVFXTemplateDic().at("ThreeMatch"), "pavlune.ThreeMatch");
    sounds.ClearDic();
    TakeLog(LogLevel::Error);
    effects.ClearDic();
    EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre("TemplateCenter_Pavlune ClearDic"));
  }
  sounds.audioClips.push_back("Magnet");
  EXPECT_THROW(sounds.Init(), InvalidArgument);
}

// The sounds the city asked the host for, by name.
class RecordingAudio : public shell::IAudioManager {
 public:
  std::vector<std::string> played;

  void PlaySfx(const shell::ClipId& clip, float, Complete, bool, bool) override {
    if (const auto* name = std::get_if<std::string>(&clip)) played.push_back(*name);
  }
  void PlayBgm(const shell::ClipId&, Complete, bool, bool) override {}
  void SetSfxVolume(float) override {}
  void SetBgmVolume(float) override {}
  void StopBgm() override {}
  void StopSfx(const shell::ClipId&) override {}
  void LoopSfx(const shell::ClipId&, CancellationToken) override {}
  void PlayLoopBGM(const shell::ClipId&) override {}
  void StopLoopBGM(const shell::ClipId&) override {}
  Task<> Init(CancellationToken) override { co_return; }
};

// A button's click sound plays its clip of the city's sounds on every click. Without a name it plays nothing, and a
// name that the sounds lack is logged while the button goes on working.
TEST_F(CatalogueTest, AButtonsClickSoundPlaysItsClipOnEveryClick) {
  const auto audio = std::make_shared<RecordingAudio>();
  Provide<shell::IAudioManager>(audio);
  const Ref<Object> root = Build(R"(<Object><pavlune.AudioCenter_Pavlune audioClips="Magnet, CloseButton"/>
    <Object name="Named"><Button/><pavlune.Pavlune_ClickAudio audioName="CloseButton"/></Object>
    <Object name="Silent"><Button/><pavlune.Pavlune_ClickAudio/></Object>
    <Object name="Unknown"><Button/><pavlune.Pavlune_ClickAudio audioName="Trumpet"/></Object></Object>)");
  const Ref<AudioCenter_Pavlune> sounds = root->Get<AudioCenter_Pavlune>();
  sounds->Init();
  Pavlune_QuoteHelper::Instance()->AddService(sounds);
  int unknownClicks = 0;
  const Subscription counted = root->Find("Unknown")->Get<Button>()->onClick.Subscribe([&] { ++unknownClicks; });
  for (int click = 0; click < 2; ++click) {
    for (const char* name : {"Named", "Silent", "Unknown"}) root->Find(name)->Get<Button>()->Click();
  }
  EXPECT_THAT(audio->played, ElementsAre("CloseButton", "CloseButton"));
  EXPECT_EQ(unknownClicks, 2);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(HasSubstr("Trumpet")).Times(2));
}

TEST(BezierTest, TheCurveMeetsItsEndsAndItsMidpoint) {
  const GamePlay::BezierAnimation curve({0, 0, 0}, {1, 4, 0}, {3, 4, 0}, {4, 0, 8});
  EXPECT_EQ(curve.Tween(0), Vec3(0, 0, 0));
  EXPECT_EQ(curve.Tween(1), Vec3(4, 0, 8));
  EXPECT_EQ(curve.Tween(0.5f), (Vec3(0) + 3.0f * Vec3(1, 4, 0) + 3.0f * Vec3(3, 4, 0) + Vec3(4, 0, 8)) / 8.0f);
}

TEST(DirectionTest, EachQuadrantHasItsNameAndAnAxisHasNone) {
  const std::vector<std::tuple<float, float, std::string>> cases = {
      {1, 1, "RightIn"}, {-1, 1, "LeftIn"}, {-1, -1, "LeftOut"}, {1, -1, "RightOut"}, {0, 1, "原点"}, {1, 0, "原点"}};
  for (const auto& [x, y, name] : cases) EXPECT_EQ(SkeletalAnimationState::GetQuadrant(x, y), name) << x << " " << y;
}

// Vectors that point the same way, or opposite ways, lie 0 or 180 degrees apart, however rounding falls.
TEST(DirectionTest, TheAngleBetweenVectorsRunsFromNoneToAHalfTurn) {
  using Vector = std::pair<double, double>;
  const std::vector<std::tuple<Vector, Vector, double>> cases = {{{1, 0}, {0, 1}, 90},
                                                                 {{1, 0}, {1, 1}, 45},
                                                                 {{0.1, 0.1}, {0.1, 0.1}, 0},
                                                                 {{0.1, 0.3}, {0.3, 0.9}, 0},
                                                                 {{0.1, 0.1}, {-0.2, -0.2}, 180},
                                                                 {{0.1, 0.4}, {-0.1, -0.4}, 180},
                                                                 {{2, 0}, {-1, 0}, 180}};
  for (const auto& [u, v, degrees] : cases) {
    EXPECT_NEAR(SkeletalAnimationState::AngleBetweenVectors(u, v), degrees, 1e-6)
        << u.first << "," << u.second << " and " << v.first << "," << v.second;
  }
}

class PathTest : public zembrel::test::EngineTest {
 protected:
  Ref<Item_MorvaneEditor> Walker(float rate, float speed = 1) {
    const Ref<Object> object = Build(
        fmt::format(R"(<Object pos="10 10"><pavlune.Item_MorvaneEditor moveSpeed="{}" elapsedTimeRate="{}"/></Object>)",
                    speed, rate));
    return object->Get<Item_MorvaneEditor>();
  }
};

// The authoring side's order check of a group: every member in the order, some of them (logged), or no order at all.
TEST_F(PathTest, AGroupsOrderHoldsAllItsItemsSomeOfThemOrNone) {
  const std::vector<std::tuple<std::string, GroupType, size_t>> cases = {
      {"A B", GroupType::AllItemHasOrder, 0}, {"A", GroupType::OrderHasError, 1}, {"", GroupType::None, 0}};
  for (const auto& [order, type, errors] : cases) {
    const Ref<Object> group = Build(fmt::format(R"(<Object name="Shops">
      <pavlune.Group_MorvaneEditor collectOrder="{}"/>
      <Object name="A"><pavlune.Item_MorvaneEditor/></Object><Object name="B"><pavlune.Item_MorvaneEditor/></Object>
    </Object>)",
                                                order));
    EXPECT_EQ(group->Get<Group_MorvaneEditor>()->IsAllItemHasOrder(), type) << order;
    EXPECT_EQ(TakeLog(LogLevel::Error).size(), errors) << order;
    group->Destroy();
  }
}

// The authoring tool's setters: a mirrored item turns its picture, or a group itself, and an item taken out of its
// group leaves both of the group's lists.
TEST_F(PathTest, AuthoringMirrorsThePictureOrTheGroupAndTakesAnItemOutOfItsGroup) {
  for (const ItemType type : {ItemType::ImageItem, ItemType::GroupItem}) {
    const Ref<Object> object =
        Build(R"(<Object><pavlune.Item_MorvaneEditor moveSpeed="3"/><Object name="Look"/></Object>)");
    const Ref<Item_MorvaneEditor> item = object->Get<Item_MorvaneEditor>();
    item->SetItemType(type);
    const Ref<Object> turned = type == ItemType::GroupItem ? object : object->Find("Look");
    item->Init(Item_EditType::Target, false, false, true);
    EXPECT_EQ(turned->LocalScale(), Vec3(-1, 1, 1));
    EXPECT_EQ(item->IsMirrored(), type == ItemType::GroupItem);
    EXPECT_EQ(item->moveSpeed, 2.5f);
    EXPECT_EQ(item->EditType(), Item_EditType::Target);
    item->Init(Item_EditType::Board, false, false, false);
    EXPECT_EQ(turned->LocalScale(), Vec3(1, 1, 1));
  }
  const Ref<Object> group = Build(R"(<Object><pavlune.Group_MorvaneEditor collectOrder="A B" noneCollectOrder="A"/>
    <Object name="A"><pavlune.Item_MorvaneEditor/></Object><Object name="B"><pavlune.Item_MorvaneEditor/></Object>
  </Object>)");
  const auto order = group->Get<Group_MorvaneEditor>();
  const auto a = group->Find("A")->Get<Item_MorvaneEditor>();
  a->SetGroup(order);
  EXPECT_TRUE(a->HasGroup());
  a->RemoveSelfInGroup();
  EXPECT_THAT(order->collectOrder, ElementsAre(group->Find("B")->Get<Item_MorvaneEditor>()));
  EXPECT_THAT(order->noneCollectOrder, IsEmpty());
}

// The map's path bookkeeping: the point objects of each path by its root's name, their local positions by path id,
// and a warning for a path that is not there.
TEST_F(PathTest, TheMapKeepsEachPathsPointsByItsIdAndWarnsOfOneThatIsNotThere) {
  const Ref<Object> city = Build(R"(<Object><pavlune.Map_MorvaneEditor pathGO="Paths"/>
    <Object name="Paths" pos="5 5"><Object name="Round"><Object name="A" pos="1 2"/><Object name="B" pos="4 4"/></Object>
      <Object name="Line"><Object name="C"/></Object></Object>
  </Object>)");
  const Ref<Map_MorvaneEditor> map = city->Get<Map_MorvaneEditor>();
  map->GetPathsInMap();
  EXPECT_THAT(map->GetPathNode("Round"), ElementsAre(city->FindDeep("A"), city->FindDeep("B")));
  EXPECT_THAT(map->GetPathNode("Nowhere"), IsEmpty());
  EXPECT_THAT(TakeLog(LogLevel::Warning), ElementsAre("路径 ID Nowhere 不存在！"));
  map->ConvertNodePathsToPointPaths();
  EXPECT_EQ(map->DicCount(), 2);
  EXPECT_THAT(map->allPaths["Round"], ElementsAre(Vec2(1, 2), Vec2(4, 4)));
  map->AddPath("Round", {Vec2(7, 7)});
  EXPECT_EQ(map->DicCount(), 2);
  EXPECT_THAT(map->allPaths["Round"], ElementsAre(Vec2(7, 7)));
  map->RemovePath("Line");
  map->RemovePath("Line");
  EXPECT_EQ(map->DicCount(), 1);
  EXPECT_THAT(TakeLog(LogLevel::Warning), ElementsAre("路径 ID Line 不存在！"));
}

// A flight follows the curve by its easing, the tweens' own unless one is given, lands on its end, and a cancelled
// one stays where its last step put it.
TEST_F(PathTest, AFlightFollowsItsCurveByItsEasingAndACancelledOneStops) {
  const Vec3 src(0, 0, 0), p1(1, 4, 0), p2(3, 4, 0), dest(4, 0, 8);
  const GamePlay::BezierAnimation curve(src, p1, p2, dest);
  for (const std::optional<Ease> ease : {std::optional<Ease>(), std::optional(Ease::Linear)}) {
    const Ref<Object> flyer = Build("<Object/>");
    const Task<> flight = ease ? GamePlay::BezierTween::StartBezierTween(flyer, src, p1, p2, dest, 2, *ease)
                               : GamePlay::BezierTween::StartBezierTween(flyer, src, p1, p2, dest, 2);
    Wait(1);
    const Vec3 expected = curve.Tween(Evaluate(ease.value_or(TweenNode{}.ease), 0.5f));
    EXPECT_LT(glm::distance(flyer->WorldPosition(), expected), 0.15f) << ease.has_value();
    Await(flight);
    EXPECT_EQ(flyer->WorldPosition(), dest) << ease.has_value();
  }
  const Ref<Object> flyer = Build("<Object/>");
  CancellationSource cancel;
  const Task<> flight = GamePlay::BezierTween::StartBezierTween(flyer, src, p1, p2, dest, 2, cancel.Token());
  Wait(0.5);
  cancel.Cancel();
  const Vec3 stopped = flyer->WorldPosition();
  Wait(1);
  EXPECT_EQ(flyer->WorldPosition(), stopped);
  EXPECT_NE(stopped, dest);
}

TEST_F(PathTest, APathStartsWhereTheItemStandsAndItsRateSetsTheStart) {
  // Two segments of 4 s each.
  const std::vector<Vec3> square = {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}};
  const auto still = Walker(0);
  still->SetPath(square);
  Frames(1);
  EXPECT_EQ(still->GetObject().WorldPosition(), Vec3(10, 10, 0));
  EXPECT_EQ(still->path.back(), Vec3(14, 14, 0));

  const auto halfway = Walker(0.5f);
  halfway->SetPath(square);
  Frames(1);
  EXPECT_EQ(halfway->GetObject().WorldPosition(), Vec3(14, 10, 0));

  // A negative rate holds the item that share of a lap, then it runs from the first point.
  const auto late = Walker(-0.5f);
  late->SetPath(square);
  EXPECT_EQ(late->moveSpeed, 0);
  Wait(4.1);
  EXPECT_EQ(late->moveSpeed, 1);

  // A file's rate of many laps, or a lap too long to time, holds the item as long as a wait can.
  for (const auto& [rate, points] : {std::pair{-1e30f, square}, {-1.0f, std::vector<Vec3>{{0, 0, 0}, {3e38f, 0, 0}}}}) {
    const auto held = Walker(rate);
    held->SetPath(points);
    Wait(1);
    EXPECT_EQ(held->moveSpeed, 0) << rate;
  }
}

TEST_F(PathTest, BadPathDataLeavesTheItemStandingWithALog) {
  const Ref<Object> city = Build(R"(<Object><pavlune.Map_MorvaneEditor pathGO="Paths"/>
    <Object name="Paths"><Object name="Round"><Object name="A"/><Object name="B" pos="4 4"/></Object></Object>
  </Object>)");
  const Ref<Map_MorvaneEditor> map = city->Get<Map_MorvaneEditor>();
  map->GetPathsInMap();
  // A walker turns to face each leg, so it needs the colliders of all four directions.
  const auto walker = [&](int colliders) {
    std::string children;
    for (const char* direction : {"LeftIn", "LeftOut", "RightIn", "RightOut"}) {
      if (colliders-- > 0)
        children += fmt::format(R"(<Object name="{}_Collider"><PolygonCollider2D/></Object>)", direction);
    }
    return Build(
               fmt::format(R"(<Object pos="10 10"><pavlune.Item_MorvaneEditor _itemType="SkeletalItem" moveSpeed="1"/>)"
                           R"(<Object name="Look"><SkeletonAnimation/>{}</Object></Object>)",
                           children))
        ->Get<Item_MorvaneEditor>();
  };
  const struct {
    const char* what;
    std::function<Ref<Item_MorvaneEditor>()> make;
    std::function<void(Item_MorvaneEditor&)> give;
    size_t points;
    const char* log;
  } cases[] = {
      {"one point", [&] { return Walker(0); }, [](Item_MorvaneEditor& item) { item.SetPath({{0, 0, 0}}); }, 0,
       "needs two or more, so it stands still"},
      {"an unknown path", [&] { return Walker(0); }, [&](Item_MorvaneEditor& item) { item.StartMove(map, "Nowhere"); },
       0, "needs two or more, so it stands still"},
      {"no speed", [&] { return Walker(0, 0); }, [&](Item_MorvaneEditor& item) { item.StartMove(map, "Round"); }, 0,
       "a speed of 0, so it stands still"},
      {"a speed backwards, late", [&] { return Walker(-0.5f, -1); },
       [&](Item_MorvaneEditor& item) { item.StartMove(map, "Round"); }, 0, "a speed of -1, so it stands still"},
      {"a walker with three colliders", [&] { return walker(3); },
       [&](Item_MorvaneEditor& item) { item.StartMove(map, "Round"); }, 0, "needs 4 direction colliders and has 3"},
      {"a known path", [&] { return Walker(0); }, [&](Item_MorvaneEditor& item) { item.StartMove(map, "Round"); }, 2,
       nullptr},
      {"a walker with four colliders", [&] { return walker(4); },
       [&](Item_MorvaneEditor& item) { item.StartMove(map, "Round"); }, 2, nullptr},
  };
  for (const auto& [what, make, give, points, log] : cases) {
    SCOPED_TRACE(what);
    const auto item = make();
    TakeLog(LogLevel::Error);
    give(*item);
    EXPECT_EQ(item->path.size(), points);
    const auto errors = TakeLog(LogLevel::Error);
    if (!log) {
      EXPECT_THAT(errors, testing::Not(testing::Contains(HasSubstr("stands still"))));
      continue;
    }
    EXPECT_THAT(errors, testing::Contains(HasSubstr(log)));
    item->MoveAlongPath();
    Frames(5);
    EXPECT_EQ(item->GetObject().WorldPosition(), Vec3(10, 10, 0));
  }
  TakeLog(LogLevel::Warning);
}

// A level file may hold an item's path as it is, with no path id to build it from: the map walks it as it stands, but
// one of a single point has no way to go, and a speed of none or backwards would take the item nowhere or off the map.
TEST_F(PathTest, AStoredPathWithoutAWayOrASpeedForwardsLeavesTheItemStanding) {
  const struct {
    const char* what;
    std::vector<Vec3> path;
    float speed;
    bool moves;
  } cases[] = {
      {"one point", {{10.5f, 10, 0}}, 1, false},
      {"a speed backwards", {{10, 10, 0}, {14, 10, 0}}, -1, false},
      {"no speed", {{12, 10, 0}, {14, 10, 0}}, 0, false},
      {"a way and a speed", {{10, 10, 0}, {14, 10, 0}}, 1, true},
  };
  for (const auto& [what, path, speed, moves] : cases) {
    SCOPED_TRACE(what);
    const auto item = Walker(0, speed);
    item->path = path;
    for (int step = 0; step < 300; ++step) {
      item->MoveAlongPath();
      Frames(1);
    }
    const Vec3 at = item->GetObject().WorldPosition();
    if (moves) {
      EXPECT_GT(at.x, 10);
      EXPECT_LE(at.x, 14);
      EXPECT_EQ(at.y, 10);
    } else {
      EXPECT_EQ(at, Vec3(10, 10, 0));
    }
  }
}

}  // namespace
}  // namespace zembrel::pavlune::test
