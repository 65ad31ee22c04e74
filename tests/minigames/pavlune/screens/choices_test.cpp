#include <gmock/gmock.h>

#include <limits>

#include "engine/assets/assets.h"
#include "engine/canvas/button.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/text.h"
#include "engine/core/install.h"
#include "minigames/kit/star_controller.h"
#include "minigames/pavlune/city_fixture.h"
#include "minigames/pavlune/quote_helper.h"
#include "minigames/pavlune/screens/booster_choice.h"
#include "minigames/pavlune/screens/game_panel.h"
#include "platform/ads/house_ads.h"
#include "platform/database.h"
#include "services/localization/localization.h"
#include "services/localization/localization_dictionary.h"
#include "shell/ads/ad_manager.h"
#include "shell/audio/audio_manager.h"
#include "shell/save/game_config_dao.h"
#include "social/backend/readers.h"
#include "social/game/progress.h"

namespace zembrel::pavlune {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The real choice, purchase, continue, tip and victory panels over the play engine of the city's fixture, with the
// balances on the service, since the purchases are about what reaches it.
class CityChoices : public pavlune::test::CityTest {
 protected:
  std::shared_ptr<social::IProgress> MakeProgress() override { return std::make_shared<social::CloudProgress>(); }

  void SetUp() override {
    const std::filesystem::path bundle = AssetFolder() / "bundles/pavlune";
    Shared<Assets>().Mount(bundle);
    Shared<Templates>().AddFolder(bundle / "templates", "pavlune");
    for (const std::string name :
         {"BoosterSelectPanel_Pavlune", "FailedPanel_Pavlune", "InGameItemPurchasePanel_Pavlune",
          "NoNetworkTipsPanel_Pavlune", "OutOfSlotsPanel_Pavlune", "SettingPanel_Pavlune", "TimeUpPanel_Pavlune",
          "VictoryPanel_Pavlune"}) {
      Shared<Templates>().AddText(name, fmt::format("<pavlune.{}/>", name));
    }
    CityTest::SetUp();
    // The panels find their stack through the city's own locator, as in the game.
    Pavlune_QuoteHelper::Instance()->AddService(stack);
    FillCache();
  }

  virtual void FillCache() {
    Await(PlayerDBCache_Pavlune::InitCache(Pavlune_QuoteHelper::Instance()->HoldService<PlayerDBCache_Pavlune>()));
    Settle();
  }

  void SetStock(const std::string& key, int value) {
    Await(platform::SetValueAsync(PlayerDB_Pavlune::GetReference(key), value));
    Settle();
  }

  // The compass pack's shop, with that many coins in the purse.
  Ref<ui::UIPanel> OpenCompassShop(int coins) {
    Await(platform::SetValueAsync(PlayerDB_Pavlune::coins(), coins));
    Settle();
    const Ref<ui::UIPanel> shop = Await(stack->PushAsync<InGameItemInputParameter_Pavlune>(
        "InGameItemPurchasePanel_Pavlune", BoosterPack("Qzv_Compass", InGameItemType_Pavlune::Compass), false));
    Settle();
    return shop;
  }

  Ref<ui::UIPanel> OpenChoice() {
    const Ref<ui::UIPanel> panel = Await(
        stack->PushAsync<E_GamePlayDifficulty>("BoosterSelectPanel_Pavlune", E_GamePlayDifficulty::Normal, false));
    Settle();
    return panel;
  }

  static Ref<BoosterSelection_Pavlune> Lightning(const Ref<ui::UIPanel>& panel) {
    return panel->GetObject().FindDeep("Lightning")->Get<BoosterSelection_Pavlune>();
  }

  void ClosePurchase() {
    RunUntil([this] { return TopPanel() == "InGameItemPurchasePanel_Pavlune"; });
    Await(stack->Pop());
  }
};

TEST_F(CityChoices, ABoosterOnlyTicksWithStockUnticksAlwaysCarriesOverAndIsNeverSpentBelowZero) {
  SetStock("lightningInv", 0);
  Ref<ui::UIPanel> choice = OpenChoice();
  Lightning(choice)->OnClicked();
  ClosePurchase();
  EXPECT_FALSE(game->lightningUsed);

  SetStock("lightningInv", 2);
  Lightning(choice)->OnClicked();
  EXPECT_TRUE(game->lightningUsed);
  SetStock("lightningInv", 0);
  Lightning(choice)->OnClicked();
  EXPECT_FALSE(game->lightningUsed) << "a booster whose stock ran out can still be switched off";
  Lightning(choice)->OnClicked();
  ClosePurchase();
  EXPECT_FALSE(game->lightningUsed) << "without stock it cannot be switched on again";

  SetStock("lightningInv", 1);
  Lightning(choice)->OnClicked();
  choice->GetObject().FindDeep("Close")->Get<Button>()->Click();
  RunUntil([this] { return TopPanel() == "HomePanel_Pavlune"; });
  choice = OpenChoice();
  EXPECT_TRUE(choice->GetObject().FindDeep("Lightning")->Find("Tick")->IsActive())
      << "the choice carries over, and shows";

  SetStock("lightningInv", 0);
  choice->GetObject().FindDeep("Play")->Get<Button>()->Click();
  Settle();
  EXPECT_EQ(StoredInt("lightningInv"), 0);
  EXPECT_FALSE(game->lightningUsed) << "a choice without stock is dropped, not given for free";
}

// A start that is left before the level applies its boosters (the level still loading, its cards still dealt) spends
// none of them: the choice carries over, and the next start spends and applies each once.
TEST_F(CityChoices, ABoosterChosenForAStartThatIsLeftIsSpentOnlyWhenALevelAppliesIt) {
  SetStock("lightningInv", 2);
  SetStock("extraTimeInv", 1);
  Ref<ui::UIPanel> choice = OpenChoice();
  Lightning(choice)->OnClicked();
  choice->GetObject().FindDeep("ExtraTime")->Get<BoosterSelection_Pavlune>()->OnClicked();
  choice->GetObject().FindDeep("Play")->Get<Button>()->Click();
  Settle();
  game->QuitGame();
  RunUntil([this] { return TopPanel() == "HomePanel_Pavlune"; });
  EXPECT_EQ(StoredInt("lightningInv"), 2);
  EXPECT_EQ(StoredInt("extraTimeInv"), 1);
  EXPECT_TRUE(game->lightningUsed && game->extraTimeUsed);

  game->UsePreloadedLevel(LevelTemplate(R"(timeLimit="100")", Items("A", 3) + Items("B", 3), Items("Goal", 3)));
  choice = OpenChoice();
  choice->GetObject().FindDeep("Play")->Get<Button>()->Click();
  RunUntil([this] { return TopPanel() == "GamePanel_Pavlune"; });
  Settle();
  EXPECT_EQ(StoredInt("lightningInv"), 1);
  EXPECT_EQ(StoredInt("extraTimeInv"), 0);
  EXPECT_GT(game->remainTime.Get(), 100) << "the extra time paid for is given";
  EXPECT_FALSE(game->lightningUsed || game->extraTimeUsed);
}

// The visit's cache holds 0 until its fill has read the stocks, which a slow link may not have done yet. The toggles
// decide on the stored stock that they show: a player who holds a booster is not offered to buy it, and a choice
// carried over is neither dropped by Play nor by the failed panel's retry, but spent as the level applies it.
TEST_F(CityChoices, ABoosterInStockSwitchesOnAndCarriesOverBeforeTheCacheHasReadIt) {
  SetStock("lightningInv", 2);
  SetStock("extraTimeInv", 1);
  const auto unread = [] {
    Cache().initCompleted = false;
    Cache().lightning = Cache().extraTime = 0;
  };
  unread();
  Ref<ui::UIPanel> choice = OpenChoice();
  Lightning(choice)->OnClicked();
  Settle();
  EXPECT_TRUE(game->lightningUsed);
  EXPECT_EQ(TopPanel(), "BoosterSelectPanel_Pavlune") << "no purchase is offered for a booster in stock";
  choice->GetObject().FindDeep("Close")->Get<Button>()->Click();
  RunUntil([this] { return TopPanel() == "HomePanel_Pavlune"; });

  game->UsePreloadedLevel(LevelTemplate(R"(timeLimit="100")", Items("A", 3) + Items("B", 3), Items("Goal", 3)));
  choice = OpenChoice();
  unread();
  choice->GetObject().FindDeep("Play")->Get<Button>()->Click();
  RunUntil([this] { return TopPanel() == "GamePanel_Pavlune"; });
  Settle();
  EXPECT_EQ(StoredInt("lightningInv"), 1) << "the choice carried over is spent as it is applied";
  EXPECT_FALSE(game->lightningUsed);

  game->extraTimeUsed = true;
  const Ref<ui::UIPanel> failed = Await(stack->PushAsync("FailedPanel_Pavlune", false));
  Settle();
  unread();
  failed->GetObject().FindDeep("Retry")->Get<Button>()->Click();
  RunUntil([this] { return TopPanel() == "GamePanel_Pavlune"; });
  Settle();
  EXPECT_EQ(StoredInt("extraTimeInv"), 0) << "the retry keeps the choice too";
  EXPECT_GT(game->remainTime.Get(), 100);
}

// A visit begun on a link that holds every answer: neither the cache nor the toggles know the stocks yet.
class CityChoicesOnAStalledLink : public CityChoices {
 protected:
  void FillCache() override {
    service->Set(fmt::format("pavlune/users/{}/lightningInv", player.id), 2);
    service->Set(fmt::format("pavlune/users/{}/extraTimeInv", player.id), 0);
    player.Client().SetLinkFault(realtime::LinkFault::Stall);
    PlayerDBCache_Pavlune::InitCache(Pavlune_QuoteHelper::Instance()->HoldService<PlayerDBCache_Pavlune>()).Forget();
  }
};

// A tap on a toggle whose stock nobody knows yet neither offers the pack nor switches it on: it waits for the stock,
// and the further taps meanwhile do nothing, so the one tap switches it on once the stock is in.
TEST_F(CityChoicesOnAStalledLink, AToggleTappedBeforeItsStockIsKnownWaitsForIt) {
  const Ref<ui::UIPanel> choice = OpenChoice();
  Lightning(choice)->OnClicked();
  Lightning(choice)->OnClicked();
  Wait(1);
  EXPECT_EQ(TopPanel(), "BoosterSelectPanel_Pavlune");
  EXPECT_FALSE(game->lightningUsed);
  player.Client().SetLinkFault(realtime::LinkFault::None);
  RunUntil([&] { return game->lightningUsed; });
  Settle();
  EXPECT_TRUE(game->lightningUsed) << "switched on once, by the first tap";
  EXPECT_EQ(TopPanel(), "BoosterSelectPanel_Pavlune");
  TakeLog(LogLevel::Error);
}

// A tap still waiting for its stock when the choice is closed goes with it: nothing is switched on behind the player's
// back, and no purchase opens over the screen that the player has gone on to.
TEST_F(CityChoicesOnAStalledLink, ATapStillWaitingWhenTheChoiceClosesGoesWithIt) {
  const Ref<ui::UIPanel> choice = OpenChoice();
  Lightning(choice)->OnClicked();
  choice->GetObject().FindDeep("ExtraTime")->Get<BoosterSelection_Pavlune>()->OnClicked();
  choice->GetObject().FindDeep("Close")->Get<Button>()->Click();
  RunUntil([this] { return TopPanel() == "HomePanel_Pavlune"; });
  player.Client().SetLinkFault(realtime::LinkFault::None);
  RunUntil([] { return Cache().initCompleted; });
  Settle();
  EXPECT_FALSE(game->lightningUsed);
  EXPECT_FALSE(game->extraTimeUsed);
  EXPECT_EQ(TopPanel(), "HomePanel_Pavlune");
}

// Play waits for the stock of the booster chosen: a second tap meanwhile starts no second level, and a close meanwhile
// wins, so that no level starts behind the player's back and nothing is spent. Each visit knows the stock once it
// has waited for it, so each answer has a visit of its own.
class PlayWaitingForItsBoosterStock : public CityChoicesOnAStalledLink,
                                      public testing::WithParamInterface<const char*> {};

TEST_P(PlayWaitingForItsBoosterStock, StartsOneLevelOrNoneOnceClosed) {
  const bool closed = std::string_view(GetParam()) == "Close";
  const int home = stack->Count();
  game->UsePreloadedLevel(LevelTemplate(R"(timeLimit="100")", Items("A", 3) + Items("B", 3), Items("Goal", 3)));
  game->lightningUsed = true;
  const Ref<ui::UIPanel> choice = OpenChoice();
  choice->GetObject().FindDeep("Play")->Get<Button>()->Click();
  Wait(0.5);
  ASSERT_EQ(TopPanel(), "BoosterSelectPanel_Pavlune") << "Play waits for the stock";
  choice->GetObject().FindDeep(GetParam())->Get<Button>()->Click();
  Wait(1);
  player.Client().SetLinkFault(realtime::LinkFault::None);
  RunUntil([] { return Cache().initCompleted; });
  Wait(3);
  EXPECT_EQ(TopPanel(), closed ? "HomePanel_Pavlune" : "GamePanel_Pavlune");
  EXPECT_EQ(stack->Count(), closed ? home : home + 1);
  EXPECT_EQ(game->levelContainer->ChildCount(), closed ? 0 : 1) << "one level on the map";
  EXPECT_EQ(StoredInt("lightningInv"), closed ? 2 : 1);
  TakeLog(LogLevel::Error);
}

INSTANTIATE_TEST_SUITE_P(SecondTap, PlayWaitingForItsBoosterStock, testing::Values("Play", "Close"));

// A close that waits on something first is made once: taps while it waits, and a wait begun on a closing panel, do
// nothing, and a close made meanwhile keeps what follows from running.
struct WaitingPanel : CityPanel {
  using CityPanel::CloseOnce;
  using CityPanel::CloseOnceAfter;
};

// Counts itself in, then waits for the gate.
Task<> CountedWait(int* readies, CompletionSource<> gate) {
  ++*readies;
  co_await gate.GetTask();
}

TEST_F(CityChoices, ACloseThatWaitsIsMadeOnceAndNotAfterAnotherClose) {
  const struct {
    std::string name;
    bool closedBefore, closedMeanwhile;
    int readies, thens;
  } cases[] = {
      {"tapped twice", false, false, 1, 1},
      {"closed meanwhile", false, true, 1, 0},
      {"closing already", true, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Ref<WaitingPanel> panel = Object::Create("Waiting")->Add<WaitingPanel>();
    const CompletionSource<> gate;
    int readies = 0;
    int thens = 0;
    const auto close = [&] {
      panel->CloseOnceAfter([&readies, gate] { return CountedWait(&readies, gate); }, [&thens] { ++thens; }).Forget();
    };
    if (c.closedBefore) panel->CloseOnce();
    close();
    close();
    if (c.closedMeanwhile) panel->CloseOnce();
    gate.SetResult();
    Settle();
    EXPECT_EQ(readies, c.readies);
    EXPECT_EQ(thens, c.thens);
    panel->GetObject().Destroy();
  }
  TakeLog(LogLevel::Warning);
}

// The choices before the real level bar, which the other cases do without.
class CityChoicesAndBar : public CityChoices {
 protected:
  void SetUp() override {
    Shared<Templates>().AddText("GamePanel_Pavlune", "<pavlune.GamePanel_Pavlune/>");
    CityChoices::SetUp();
  }
};

// The visit's cache holds 0 until its fill has read the level, which a slow link may not have done by the time the
// player taps Play: the choice's title and the level's bar still name the level to be played, never the first.
TEST_F(CityChoicesAndBar, NameTheStoredLevelBeforeTheCacheHasReadIt) {
  SetStock("Qzv_Level", 4);
  Cache().initCompleted = false;
  Cache().level = 0;
  const Ref<ui::UIPanel> choice = OpenChoice();
  const Ref<Text> title = choice->GetObject().FindDeep("Banner")->Find("Title")->Get<Text>();
  EXPECT_EQ(title->GetText(), "mainScreenLevel 5");
  SetStock("Qzv_Level", 6);
  EXPECT_EQ(title->GetText(), "mainScreenLevel 7") << "it follows the stored level";

  Cache().initCompleted = false;
  Cache().level = 0;
  const Ref<ui::UIPanel> bar = Await(stack->PushAsync("GamePanel_Pavlune", false));
  Settle();
  EXPECT_EQ(bar->GetObject().Find("TopBar/Level")->Get<Text>()->GetText(), "mainScreenLevel 7");
}

// The level's booster buttons decide on the stored stock that their counts show, too: before the visit's cache has
// read the stocks, a booster that the player holds runs, and no pack is offered for it.
TEST_F(CityChoicesAndBar, ABoosterButtonRunsOnTheStoredStockBeforeTheCacheHasReadIt) {
  SetStock("compassInv", 2);
  game->UsePreloadedLevel(LevelTemplate(R"(timeLimit="100")", Items("A", 3) + Items("B", 3), Items("Goal", 3)));
  game->StartGame().Forget();
  RunUntil([this] { return TopPanel() == "GamePanel_Pavlune"; });
  Settle();
  Cache().initCompleted = false;
  Cache().compass = 0;
  stack->TopPanel()->GetObject().Get<GamePanel_Pavlune>()->OnCompassButtonClicked();
  Settle();
  EXPECT_EQ(TopPanel(), "GamePanel_Pavlune") << "no pack is offered for a booster in stock";
  EXPECT_TRUE(game->IsCompassing());
  EXPECT_EQ(StoredInt("compassInv"), 1);
}

TEST_F(CityChoices, ThePurchaseShowsTheBalanceItPaysFromAndStaysOpenWhenItIsShort) {
  const Ref<ui::UIPanel> shop = OpenCompassShop(200);
  const Ref<Text> balance = shop->GetObject().FindDeep("Coins")->Find("Label")->Get<Text>();
  EXPECT_EQ(balance->GetText(), "200");
  const Ref<Button> buy = shop->GetObject().FindDeep("Buy")->Get<Button>();
  buy->Click();
  Wait(1);
  EXPECT_EQ(TopPanel(), "InGameItemPurchasePanel_Pavlune");
  EXPECT_EQ(StoredInt("compassInv"), kFirstLoginGift);
  TakeLog(LogLevel::Error);

  // Coins that arrive from elsewhere show at once, and then the pack can be bought.
  Await(platform::SetValueAsync(PlayerDB_Pavlune::coins(), 500));
  Settle();
  EXPECT_EQ(balance->GetText(), "500");
  buy->Click();
  Wait(1);
  EXPECT_EQ(Stored("users/{}/coins", player.id).AsInt(), 500 - kBoosterPackCost);
  EXPECT_EQ(StoredInt("compassInv"), kFirstLoginGift + kBoosterPackCount);
}

TEST_F(CityChoices, ASecondTapOnBuyDoesNotBuyTwice) {
  const Ref<ui::UIPanel> shop = OpenCompassShop(600);
  const Ref<Button> buy = shop->GetObject().FindDeep("Buy")->Get<Button>();
  buy->Click();
  buy->Click();
  Wait(1);
  EXPECT_EQ(Stored("users/{}/coins", player.id).AsInt(), 600 - kBoosterPackCost);
  EXPECT_EQ(StoredInt("compassInv"), kFirstLoginGift + kBoosterPackCount);
  EXPECT_EQ(TopPanel(), "HomePanel_Pavlune");
  // One purchase is logged, naming the kind that it filled.
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::Contains("_inGameItemType: Compass _itemCount: 3").Times(1));
}

// A pack bought or watched for onto a stock stored as a text, which the game reads and shows as a number, is added to
// what it reads, where the service's addition took the text for 0 and the stock lost what it held.
TEST_F(CityChoices, APackOntoAStockStoredAsATextAddsToWhatItReads) {
  const Ref<Object> ads = Build("<Object><MediationAdSdk/><AdManager mediationAdSdk='.'/></Object>");
  ads->Get<shell::AdManager>()->Init();
  Provide(ads->Get<shell::AdManager>());
  for (const auto& [way, coinsLeft] : {std::pair{"Buy", 1000 - kBoosterPackCost}, {"Ad", 1000}}) {
    SCOPED_TRACE(way);
    Seed("compassInv", "2");
    const Ref<ui::UIPanel> shop = OpenCompassShop(1000);
    shop->GetObject().FindDeep(way)->Get<Button>()->Click();
    Wait(3);
    EXPECT_EQ(TopPanel(), "HomePanel_Pavlune");
    EXPECT_EQ(Stored("users/{}/coins", player.id).AsInt(), coinsLeft);
    EXPECT_EQ(Stored("pavlune/users/{}/compassInv", player.id), social::Value(2 + kBoosterPackCount));
  }
}

// A pack onto a stock near the int range's end fills it to that end, past which the stock would read as none at all.
TEST_F(CityChoices, APackOntoAStockNearTheIntRangesEndStopsThere) {
  const Ref<Object> ads = Build("<Object><MediationAdSdk/><AdManager mediationAdSdk='.'/></Object>");
  ads->Get<shell::AdManager>()->Init();
  Provide(ads->Get<shell::AdManager>());
  constexpr int kMost = std::numeric_limits<int>::max();
  for (const auto& [way, coinsLeft] : {std::pair{"Buy", 1000 - kBoosterPackCost}, {"Ad", 1000}}) {
    SCOPED_TRACE(way);
    SetStock("compassInv", kMost - 1);
    const Ref<ui::UIPanel> shop = OpenCompassShop(1000);
    shop->GetObject().FindDeep(way)->Get<Button>()->Click();
    Wait(3);
    EXPECT_EQ(TopPanel(), "HomePanel_Pavlune");
    EXPECT_EQ(Stored("users/{}/coins", player.id).AsInt(), coinsLeft);
    EXPECT_EQ(Await(social::GetIntValueAsync(PlayerDB_Pavlune::compassInv())), kMost);
    EXPECT_EQ(Cache().compass, kMost) << "the game panel offers the compass";
  }
}

// While one way of getting the pack is under way, a tap on the other does nothing: the pack is given once and paid for
// at most once. A buy refused, or an ad not shown to its end, leaves the other way open.
TEST_F(CityChoices, WhileOneWayOfGettingAPackIsUnderWayTheOtherDoesNothing) {
  const Ref<Object> ads = Build("<Object><MediationAdSdk/><AdManager mediationAdSdk='.'/></Object>");
  ads->Get<shell::AdManager>()->Init();
  Provide(ads->Get<shell::AdManager>());
  // A purse that answers after the ad has ended.
  Provide<social::IProgress>(progress);
  progress->spendDelayMs = 3000;
  auto& house = Shared<platform::HouseAds>().conditions;
  const struct {
    std::string name;
    int coins;
    bool adFails;
    std::string first;
    // Whether the second tap waits until the first way is decided.
    bool afterFirst;
    std::string second;
    int coinsLeft;
  } cases[] = {
      {"ad tapped while a buy waits", 1000, false, "Buy", false, "Ad", 1000 - kBoosterPackCost},
      {"buy tapped while the ad runs", 1000, false, "Ad", false, "Buy", 1000},
      {"ad after a refused buy", kBoosterPackCost - 1, false, "Buy", true, "Ad", kBoosterPackCost - 1},
      {"buy after an ad not shown", 1000, true, "Ad", true, "Buy", 1000 - kBoosterPackCost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    progress->Balance(social::Counter::GameCoins).Set(c.coins);
    progress->given.clear();
    SetStock("compassInv", 0);
    house.failDisplays = c.adFails;
    const int home = stack->Count();
    const Ref<ui::UIPanel> shop = Await(stack->PushAsync<InGameItemInputParameter_Pavlune>(
        "InGameItemPurchasePanel_Pavlune", BoosterPack("Qzv_Compass", InGameItemType_Pavlune::Compass), false));
    Settle();
    shop->GetObject().FindDeep(c.first)->Get<Button>()->Click();
    if (c.afterFirst) {
      Wait(4);
      ASSERT_EQ(TopPanel(), "InGameItemPurchasePanel_Pavlune");
      house.failDisplays = false;
    } else {
      Wait(0.5);
    }
    shop->GetObject().FindDeep(c.second)->Get<Button>()->Click();
    Wait(6);
    TakeLog(LogLevel::Error);
    // Packs given: those queued with a spend, and those written after an ad.
    EXPECT_EQ(static_cast<int>(progress->given.size()) + StoredInt("compassInv") / kBoosterPackCount, 1);
    EXPECT_EQ(progress->Balance(social::Counter::GameCoins).Get(), c.coinsLeft);
    EXPECT_EQ(stack->Count(), home) << "the pop-up has gone";
  }
}

// The pop-up takes its look from the level that is played or about to be, which the play holds: a service that keeps
// its answers neither holds the pop-up shut nor leaves it without a way out.
TEST_F(CityChoices, ThePurchaseOpensThemedAfterTheLevelAndClosesWhileTheServiceHoldsItsAnswers) {
  game->UsePreloadedLevel(LevelTemplate(R"(difficulty="Hard")", Items("A", 3), Items("Goal", 3)));
  player.Client().SetLinkFault(realtime::LinkFault::Stall);
  stack
      ->PushAsync<InGameItemInputParameter_Pavlune>("InGameItemPurchasePanel_Pavlune",
                                                    BoosterPack("Qzv_Compass", InGameItemType_Pavlune::Compass), false)
      .Forget();
  Wait(2);
  const Ref<ui::UIPanel> shop = stack->TopPanel();
  ASSERT_EQ(TopPanel(), "InGameItemPurchasePanel_Pavlune");
  EXPECT_EQ(shop->GetObject().FindDeep("About")->Get<Text>()->GetColor(), Color::FromRgb(0x74122c))
      << "the hard level's red";
  shop->GetObject().FindDeep("Close")->Get<Button>()->Click();
  Wait(1);
  EXPECT_EQ(TopPanel(), "HomePanel_Pavlune");
  player.Client().SetLinkFault(realtime::LinkFault::None);
  Settle();
}

TEST_F(CityChoices, ACoinContinueWhoseOfferGoesBeforeTheSpendIsDecidedCostsNothing) {
  constexpr int kPrice = 100;  // the offer's own, as its template leaves it
  const struct {
    std::string name;
    std::function<void(ui::UIPanel& offer)> withdraw;
    int coinsLeft;
  } cases[] = {
      {"kept", [](ui::UIPanel&) {}, 500 - kPrice},
      {"declined", [](ui::UIPanel& offer) { offer.GetObject().FindDeep("Close")->Get<Button>()->Click(); }, 500},
      {"visit ended", [](ui::UIPanel&) { Pavlune_QuoteHelper::ClearInstance(); }, 500},
  };
  for (const auto& c : cases) {
    Await(platform::SetValueAsync(PlayerDB_Pavlune::coins(), 500));
    Settle();
    const Ref<ui::UIPanel> offer =
        Await(stack->PushAsync<E_GamePlayDifficulty>("OutOfSlotsPanel_Pavlune", E_GamePlayDifficulty::Normal, false));
    Settle();
    offer->GetObject().FindDeep("Continue")->Get<Button>()->Click();
    c.withdraw(*offer);
    Settle();
    EXPECT_EQ(Stored("users/{}/coins", player.id).AsInt(), c.coinsLeft) << c.name;
  }
}

// The bar's clearing is asked for as the last second runs out, and time up opens over the offer before the purse has
// answered: nothing is taken (no take and give-back, which a kill between the two would leave as a loss), and once the
// extra time is taken the offer is there again, whole, and can be taken.
TEST_F(CityChoices, AContinueAskedForAsTimeRunsOutIsOfferedAgainAfterTheExtraTime) {
  // A purse that takes its time to answer.
  Provide<social::IProgress>(progress);
  progress->Balance(social::Counter::GameCoins).Set(500);
  progress->spendDelayMs = 1500;
  StartLevel(LevelTemplate(R"(timeLimit="300")", Items("A", 3), Items("Goal", 3)));
  Pick({"A", "A"});
  game->OutOfSlots();
  RunUntil([this] { return TopPanel() == "OutOfSlotsPanel_Pavlune"; });
  Settle();
  const Ref<ui::UIPanel> offer = stack->TopPanel();
  offer->GetObject().FindDeep("Continue")->Get<Button>()->Click();
  game->TimeUp();
  RunUntil([this] { return TopPanel() == "TimeUpPanel_Pavlune"; });
  Wait(2);
  EXPECT_EQ(progress->Balance(social::Counter::GameCoins).Get(), 500);
  EXPECT_THAT(progress->spent, IsEmpty()) << "no coins taken to be given back";
  EXPECT_THAT(BarIds(), ElementsAre("A", "A"));
  EXPECT_TRUE(game->isPaused);

  stack->TopPanel()->GetObject().FindDeep("Continue")->Get<Button>()->Click();
  Wait(3);
  EXPECT_EQ(TopPanel(), "OutOfSlotsPanel_Pavlune");
  EXPECT_TRUE(game->isPaused);
  offer->GetObject().FindDeep("Continue")->Get<Button>()->Click();
  Wait(3);
  EXPECT_EQ(TopPanel(), "GamePanel_Pavlune");
  EXPECT_FALSE(game->isPaused);
  EXPECT_THAT(BarIds(), IsEmpty());
  EXPECT_EQ(progress->Balance(social::Counter::GameCoins).Get(), 500 - 2 * 100);
}

// A booster pack is paid for, or its ad watched, as the last second runs out, and time up opens over the pop-up before
// the purse or the ad has answered: the pack is given once and paid for once, and the pop-up goes as soon as it is on
// top again, whether the extra time is taken or declined.
TEST_F(CityChoices, APackGotAsTimeRunsOutIsGivenOnceAndItsPopUpGoesOnceTimeUpHas) {
  const Ref<Object> ads = Build("<Object><MediationAdSdk/><AdManager mediationAdSdk='.'/></Object>");
  ads->Get<shell::AdManager>()->Init();
  Provide(ads->Get<shell::AdManager>());
  // A purse that takes its time to answer.
  Provide<social::IProgress>(progress);
  progress->spendDelayMs = 1500;
  constexpr int kCoins = 1000;
  constexpr int kContinue = 100;  // the time-up offer's own, as its template leaves it
  const struct {
    std::string name;
    std::string pay;
    std::string timeUpAnswer;
    std::string top;
    int coinsLeft;
  } cases[] = {
      {"bought, then more time", "Buy", "Continue", "GamePanel_Pavlune", kCoins - kBoosterPackCost - kContinue},
      {"watched, then more time", "Ad", "Continue", "GamePanel_Pavlune", kCoins - kContinue},
      {"bought, then declined", "Buy", "Close", "FailedPanel_Pavlune", kCoins - kBoosterPackCost},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    progress->Balance(social::Counter::GameCoins).Set(kCoins);
    progress->given.clear();
    SetStock("compassInv", 0);
    const int home = stack->Count();
    StartLevel(LevelTemplate(R"(timeLimit="300")", Items("A", 3), Items("Goal", 3)));
    const int panels = stack->Count();
    // Packs given: those queued with a spend, and those written after an ad.
    const auto packs = [this] {
      return static_cast<int>(progress->given.size()) + StoredInt("compassInv") / kBoosterPackCount;
    };

    const Ref<ui::UIPanel> shop = Await(stack->PushAsync<InGameItemInputParameter_Pavlune>(
        "InGameItemPurchasePanel_Pavlune", BoosterPack("Qzv_Compass", InGameItemType_Pavlune::Compass), false));
    Settle();
    shop->GetObject().FindDeep(c.pay)->Get<Button>()->Click();
    game->TimeUp();
    RunUntil([this] { return TopPanel() == "TimeUpPanel_Pavlune"; });
    Wait(3);
    EXPECT_EQ(TopPanel(), "TimeUpPanel_Pavlune");
    EXPECT_EQ(packs(), 1);

    stack->TopPanel()->GetObject().FindDeep(c.timeUpAnswer)->Get<Button>()->Click();
    Wait(3);
    EXPECT_EQ(TopPanel(), c.top);
    const bool declined = c.top == "FailedPanel_Pavlune";
    EXPECT_EQ(game->isPaused, declined);
    // Declined, the pop-up may wait under the failed panel, which leads home.
    if (!declined) EXPECT_EQ(stack->Count(), panels) << "the pop-up has gone";
    EXPECT_EQ(packs(), 1);
    EXPECT_EQ(progress->Balance(social::Counter::GameCoins).Get(), c.coinsLeft);

    // The failed panel's close works, nothing being over it.
    if (declined) {
      stack->TopPanel()->GetObject().FindDeep("Close")->Get<Button>()->Click();
    } else {
      game->QuitGame();
    }
    RunUntil([this] { return TopPanel() == "HomePanel_Pavlune"; });
    Settle();
    EXPECT_EQ(stack->Count(), home) << "nothing is left over the home";
  }
}

TEST_F(CityChoices, TheTipClosedByItsButtonDoesNotCloseTheHomeWhenItsRiseEnds) {
  const Ref<ui::UIPanel> tip = Await(stack->PushAsync("NoNetworkTipsPanel_Pavlune", false));
  Settle();
  tip->GetObject().FindDeep("Close")->Get<Button>()->Click();
  Wait(3);
  EXPECT_EQ(stack->Count(), 1);
  EXPECT_EQ(TopPanel(), "HomePanel_Pavlune");
}

TEST_F(CityChoices, ATipCoveredWhenItsRiseEndsGoesOnceItIsOnTopAgain) {
  Await(stack->PushAsync("NoNetworkTipsPanel_Pavlune", false));
  Await(stack->PushAsync("PausePanel_Pavlune", false));  // any panel over it, as the settings would be
  Wait(3);
  EXPECT_EQ(TopPanel(), "PausePanel_Pavlune") << "the tip closes only itself";
  Await(stack->Pop());
  Wait(1);
  EXPECT_EQ(stack->Count(), 1);
  EXPECT_EQ(TopPanel(), "HomePanel_Pavlune");
}

// However its words break in a language, the tip's text stays clear of its close button.
TEST_F(CityChoices, TheTipsWordsKeepClearOfItsCloseButtonInEveryLanguage) {
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
    Await(texts->LoadAsync(language));
    services::Localization::Instance().SetDictionary(texts);
    const Ref<ui::UIPanel> tip = Await(stack->PushAsync("NoNetworkTipsPanel_Pavlune", false));
    Settle();
    const Ref<Object> words = tip->GetObject().Find("Card/Text");
    const Rect ink = LocalToScreen(*words).Bounds(words->Get<Text>()->Layout().bounds);
    EXPECT_FALSE(ink.Overlaps(ScreenRect(*tip->GetObject().Find("Card/Close"))))
        << language << ": " << words->Get<Text>()->GetText();
    Await(stack->Pop());
    Settle();
  }
}

// The streak badge shows the stored streak from its first frame in view, never the grey "x 0" of its layout.
TEST_F(CityChoices, TheStreakBadgeShowsOnlyTheStoredStreak) {
  SetStock("winningStreak", 7);
  stack->PushAsync("VictoryPanel_Pavlune", false).Forget();
  std::vector<std::string> seen;
  for (int frame = 0; frame < 30; ++frame) {
    const Ref<ui::UIPanel> panel = stack->TopPanel();
    const Ref<Object> badge = panel ? panel->GetObject().FindDeep("Streak") : nullptr;
    if (badge && badge->IsActiveInHierarchy()) {
      const Ref<CanvasGroup> group = badge->Get<CanvasGroup>();
      if (!group || group->Alpha() > 0) seen.push_back(badge->Find("Count")->Get<Text>()->GetText());
    }
    Frames(1);
  }
  ASSERT_FALSE(seen.empty());
  EXPECT_THAT(seen, testing::Each(std::string("x 7")));
}

// A won level's stars follow the share of its time still left, and their number is traced at the error level, as the
// other development traces of the city are.
TEST_F(CityChoices, AWonLevelsStarCountFollowsTheTimeLeftAndIsTracedAsAnError) {
  game->levelTime = 120;
  for (const auto& [left, stars] : {std::pair{72, 3}, {36, 2}, {35, 1}, {150, 3}}) {
    game->remainTime.Set(left);
    TakeLog(LogLevel::Error);
    Await(stack->PushAsync("VictoryPanel_Pavlune", false));
    Wait(1.5);
    EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(fmt::format("Star count is: {}", stars))) << left;
    Await(stack->Pop());
    Settle();
  }
}

// A won level's stars are earned from where a line starts: from the right in a language read that way.
TEST_F(CityChoices, AWonLevelsStarsLightFromWhereALineStarts) {
  game->levelTime = 100;
  game->remainTime.Set(40);  // two stars' worth
  for (const auto& [language, fromTheRight] : {std::pair{"AR", true}, std::pair{"EN", false}}) {
    const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
    Await(texts->LoadAsync(language));
    services::Localization::Instance().SetDictionary(texts);
    Await(stack->PushAsync("VictoryPanel_Pavlune", false));
    Wait(1.5);
    const Ref<Object> row = stack->TopPanel()->GetObject().FindDeep("Stars");
    std::vector<float> lit, unlit;
    for (const char* star : {"Star1", "Star2", "Star3"}) {
      const Ref<Object> shown = row->Find(star);
      const float x = ScreenRect(*shown).Center().x;
      (shown->IsActive() ? lit : unlit).push_back(fromTheRight ? -x : x);
    }
    ASSERT_EQ(std::ssize(lit), 2) << language;
    EXPECT_LT(std::ranges::max(lit), std::ranges::min(unlit)) << language;
    Await(stack->Pop());
    Settle();
  }
}

// The in-level star meter empties from where a line ends, a part-filled star towards it too: from the left in a
// language read from the right.
TEST_F(CityChoices, TheInLevelStarMeterLightsFromWhereALineStarts) {
  for (const auto& [language, fromTheRight] : {std::pair{"AR", true}, std::pair{"EN", false}}) {
    const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
    Await(texts->LoadAsync(language));
    services::Localization::Instance().SetDictionary(texts);
    const Ref<Object> meter = Instantiate("StarMeter", &stack->GetObject(), "pavlune");
    meter->Get<minigames::StarController>()->SetValue(0.5f);
    Settle();
    const auto middle = [&](const char* star) { return ScreenRect(*meter->Find(star)).Center().x; };
    EXPECT_EQ(middle("Star1") > middle("Star2"), fromTheRight) << language;
    EXPECT_EQ(middle("Star2") > middle("Star3"), fromTheRight) << language;
    EXPECT_EQ(meter->Find("Star2/Fill")->LocalScale().x < 0, fromTheRight) << language << ": filled from the right";
    meter->Destroy();
    Settle();
  }
}

// As on the host's screens, a switch is on with its knob at the end of the track where a line ends: at the left end in
// a language read from the right. The vibration, which the city does not keep, stays off.
TEST_F(CityChoices, ASwitchsKnobLiesAtTheEndWhereALineEndsWhenOn) {
  const Ref<Object> sound = Build(R"(<AudioManager bgm="Music" sfx="Effects">
    <AudioSourceController name="Music"/><AudioSourceController name="Effects"/></AudioManager>)");
  Provide(sound->Get<shell::IAudioManager>());
  Provide(std::make_shared<shell::GameConfigDao>(DateTime::Utc(Time::Now())));
  for (const auto& [language, fromTheRight] : {std::pair{"AR", true}, std::pair{"EN", false}}) {
    const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
    Await(texts->LoadAsync(language));
    services::Localization::Instance().SetDictionary(texts);
    Await(stack->PushAsync("SettingPanel_Pavlune", false));
    Wait(0.5);
    for (int flip = 0; flip < 2; ++flip) {
      for (const char* name : {"Music", "Sound", "Vibration"}) {
        const Ref<Object> track = Find(fmt::format("{}/Track", name));
        const bool on = track->Find("On")->IsActive();
        const bool atTheRight = ScreenRect(*track->Find("Knob")).Center().x > ScreenRect(*track).Center().x;
        EXPECT_EQ(atTheRight, on != fromTheRight) << language << " " << name << (on ? " on" : " off");
      }
      // Clicked directly, as this fixture's screen does not pass taps to the city's canvas.
      Find("Music/Track")->Get<Button>()->Click();
      Wait(0.5);
    }
    Await(stack->Pop());
    Settle();
  }
}

}  // namespace
}  // namespace zembrel::pavlune
