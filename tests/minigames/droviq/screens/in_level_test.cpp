// The in-level panel's booster bar and the pack offer it opens.

#include <cmath>
#include <functional>
#include <limits>

#include "engine/canvas/canvas_group.h"
#include "engine/canvas/image.h"
#include "engine/host/launch_options.h"
#include "engine/scene/world.h"
#include "minigames/droviq/extensions.h"
#include "minigames/droviq/play_fixture.h"
#include "minigames/droviq/screens/goals_bar.h"
#include "minigames/droviq/screens/in_level_panel.h"
#include "minigames/droviq/screens/screen_kit.h"
#include "minigames/kit/star_controller.h"
#include "screens_fixture.h"
#include "services/ads/mediation_ads.h"
#include "services/text/right_to_left.h"
#include "shell/ads/ad_manager.h"
#include "shell/audio/audio_manager.h"
#include "shell/cloud/player_db.h"
#include "social/backend/user.h"

namespace zembrel::minigames::droviq {
namespace {

// A purchase here is about what reaches the service: the price taken and the pack given.
class InLevel : public test::DroviqScreens {
 protected:
  InLevel() : DroviqScreens("EN", Balances::OnTheService) {
    Instantiate("RuntimeGamePanel", game->FindDeep("GamePlayCanvas"), "droviq");
    Settle();
  }
  // Which of the booster button's icon, count, offer mark and lock show, and whether it takes taps.
  std::string Look(const std::string& booster) {
    const Ref<Object> button = Find("BottomBar/Row/" + booster);
    std::string look;
    for (int i = 0; i < 4; ++i) look += button->Child(i)->IsActive() ? "IcML"[i] : '.';
    return look + (button->Get<Button>()->Interactable() ? " on" : " off");
  }
};

// The booster bar over a level laid out in the whole game.
class InLevelInPlay : public test::DroviqPlay {};

TEST_F(InLevel, EachBoosterShowsItsLockUntilItsLevelThenItsStockOrAnOfferOfMore) {
  const struct {
    int level;
    int magnets;
    std::string magnet;
    std::string freeze;
  } cases[] = {
      {1, 3, "...L off", "...L off"},
      {2, 3, "Ic.. on", "...L off"},
      {2, 0, "I.M. on", "...L off"},
      {8, 1, "Ic.. on", "I.M. on"},
  };
  for (const auto& c : cases) {
    SetStored(PlayerDB_Droviq::level(), c.level);
    SetStored(PlayerDB_Droviq::magnetInv(), c.magnets);
    Publish(GameState::Start);
    EXPECT_EQ(Look("Magnet"), c.magnet) << c.level << " " << c.magnets;
    EXPECT_EQ(Look("Freeze"), c.freeze) << c.level;
  }
  // A stock that runs out while the level runs swaps the count for the offer at once.
  SetStored(PlayerDB_Droviq::magnetInv(), 1);
  EXPECT_EQ(TextOf("BottomBar/Row/Magnet/Count"), "1");
  SetStored(PlayerDB_Droviq::magnetInv(), 0);
  EXPECT_EQ(Look("Magnet"), "I.M. on");
}

// Out of the service's reach, a level that play let start shows the stocks read then: a lock below a booster's level,
// its count above it.
TEST_F(InLevel, OutOfTheServicesReachTheBoostersShowTheStocksPlayRead) {
  const struct {
    int level;
    std::string magnet;
  } cases[] = {{1, "...L off"}, {30, "Ic.. on"}};
  for (const auto& c : cases) {
    SetStored(PlayerDB_Droviq::level(), c.level);
    Seed(PlayerDB_Droviq::magnetInv().GetPath().ToString(), realtime::Value(5));
    ASSERT_TRUE(Await(PlayerDB_Droviq::ReadLevelRecords()));
    me.Client().SetLinkFault(realtime::LinkFault::Down);
    Settle();
    Publish(GameState::Start);
    EXPECT_EQ(Look("Magnet"), c.magnet) << c.level;
    if (c.level > 1) EXPECT_EQ(TextOf("BottomBar/Row/Magnet/Count"), "5");
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Settle();
  }
}

TEST_F(InLevel, AnEmptyBoosterOffersItsPackWhichCostsExactlyItsPriceInCoins) {
  SetStored(PlayerDB_Droviq::level(), 3);
  SetStored(PlayerDB_Droviq::magnetInv(), 0);
  SetStored(shell::PlayerDB::Coins(), 289);
  Tap("BottomBar/Row/Magnet");
  RunUntil([&] { return Top() == "InGameItemPurchasePanel"; });
  Settle();
  EXPECT_EQ(TextOf("InGameItemPurchasePanel/Window/Count"), "X3");
  EXPECT_EQ(TextOf("InGameItemPurchasePanel/Window/Buy/Label"), "290");
  EXPECT_EQ(Service<GameDataManager_Droviq>()->InGamePlayData().InGameItemInputParameter.Cost, 290);

  Tap("InGameItemPurchasePanel/Window/Buy");
  EXPECT_EQ(Stored(shell::PlayerDB::Coins()), 289);
  EXPECT_EQ(Top(), "InGameItemPurchasePanel");

  SetStored(shell::PlayerDB::Coins(), 290);
  Tap("InGameItemPurchasePanel/Window/Buy");
  TryTap("InGameItemPurchasePanel/Window/Buy");
  RunUntil([&] { return Top().empty(); });
  EXPECT_EQ(Stored(shell::PlayerDB::Coins()), 0);
  EXPECT_EQ(Stored(PlayerDB_Droviq::magnetInv()), 3);
  EXPECT_EQ(TextOf("BottomBar/Row/Magnet/Count"), "3");
}

// The in-level panel set up again answers each tap and each state once: one offer for an empty booster, and one
// refresh of the booster bar at the start.
TEST_F(InLevel, APanelSetUpAgainAnswersEachTapAndStateOnce) {
  SetStored(PlayerDB_Droviq::level(), 3);
  SetStored(PlayerDB_Droviq::magnetInv(), 0);
  game->FindDeep("RuntimeGamePanel")->Get<RuntimeGamePlayPanel>()->Refresh();
  int announced = 0;
  Service<IEventBus>()->Register(HandlerKey(this, 1), std::function<void(const OnInGameObjectAfterClicked&)>(
                                                          [&](const OnInGameObjectAfterClicked&) { ++announced; }));
  Publish(GameState::Start);
  EXPECT_EQ(announced, 1);
  Tap("BottomBar/Row/Magnet");
  RunUntil([&] { return Top() == "InGameItemPurchasePanel"; });
  Wait(1);
  EXPECT_EQ(Stack().Count(), 1);
}

// A pack bought onto a stock stored as a text, which the game reads and shows as a number, is added to what it
// reads, where the service's addition took the text for 0 and the stock lost what it held. Bought offline, it also
// keeps what another device added meanwhile.
TEST_F(InLevel, APackBoughtOntoAStockStoredAsATextAddsToWhatItReads) {
  const std::string magnet = PlayerDB_Droviq::magnetInv().GetPath().ToString();
  for (const bool offline : {false, true}) {
    SCOPED_TRACE(offline);
    Seed(magnet, "2");
    SetStored(shell::PlayerDB::Coins(), 290);
    if (offline) {
      me.Client().SetLinkFault(realtime::LinkFault::Down);
      Settle();
      service->Set(magnet, 4);
    }
    Open("InGameItemPurchasePanel", InGameItemInputParameter{"notEnoughBoostersPopupMagnet", "Magnet", 3, 290});
    Tap("InGameItemPurchasePanel/Window/Buy");
    RunUntil([&] { return Top().empty(); });
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(3);
    EXPECT_EQ(Stored(shell::PlayerDB::Coins()), 0);
    EXPECT_EQ(service->Get(magnet), realtime::Value(offline ? 7 : 5));
  }
}

// A pack bought, or a grant such as a chest's, onto a stock near the int range's end fills it to that end, past which
// the stock would read as none at all: the player paid, or opened the chest, and was left with no boosters.
TEST_F(InLevel, APackOrAGrantOntoAStockNearTheIntRangesEndStopsThere) {
  constexpr int kMost = std::numeric_limits<int>::max();
  const DbRef magnet = PlayerDB_Droviq::magnetInv();
  const struct {
    std::string way;
    std::function<void()> add;
    int coinsLeft;
  } cases[] = {
      {"bought",
       [&] {
         Open("InGameItemPurchasePanel", InGameItemInputParameter{"notEnoughBoostersPopupMagnet", "Magnet", 3, 290});
         Tap("InGameItemPurchasePanel/Window/Buy");
         RunUntil([&] { return Top().empty(); });
       },
       0},
      {"granted", [] { DroviqExtensions::AddReward("Magnet", 3); }, 290},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.way);
    SetStored(magnet, kMost - 1);
    SetStored(shell::PlayerDB::Coins(), 290);
    c.add();
    Wait(3);
    EXPECT_EQ(service->Get(magnet.GetPath().ToString()), realtime::Value(kMost));
    EXPECT_EQ(Stored(magnet), kMost);
    EXPECT_EQ(Stored(shell::PlayerDB::Coins()), c.coinsLeft);
  }
}

// The offer stands over the level, which runs on under it, ends under it too, and is then left from the failed panel:
// for the home, or to be played again. The offer goes with the level, and stands over neither.
TEST_F(InLevel, AnOfferLeftOpenAsTheLevelEndsGoesWhenTheLevelIsLeftOrPlayedAgain) {
  SetStored(PlayerDB_Droviq::level(), 3);
  SetStored(PlayerDB_Droviq::magnetInv(), 0);
  for (const bool playedAgain : {false, true}) {
    Publish(GameState::Start);
    Tap("BottomBar/Row/Magnet");
    RunUntil([&] { return Top() == "InGameItemPurchasePanel"; });
    for (const GameState runsOn : {GameState::Freeze, GameState::Defreeze, GameState::TimeUp}) Publish(runsOn);
    EXPECT_EQ(Top(), "InGameItemPurchasePanel") << playedAgain;
    Publish(GameState::Failure);
    Open("LevelFailedPanel");
    if (playedAgain) {
      // As its try again does: the level announces its new start, and the failed panel closes.
      Publish(GameState::Resume);
      Publish(GameState::Restart);
      Await(Stack().Pop(1));
    } else {
      Tap("LevelFailedPanel/Window/Close");
    }
    RunUntil([&] { return Top().empty(); });
    EXPECT_EQ(Stack().Count(), 0) << playedAgain;
  }
}

TEST_F(InLevel, TheTitleShowsTheTestLevelWhenThereIsOneAndThePauseButtonPausesUnderThePausePanel) {
  SetStored(PlayerDB_Droviq::level(), 4);
  Publish(GameState::Start);
  Settle();
  EXPECT_EQ(TextOf("TopBar/Level/Label"), "Level 5");
  Service<Droviq_GamePlayerManager>()->testLevelIndex = 57;
  Publish(GameState::Resume);
  Settle();
  EXPECT_EQ(TextOf("TopBar/Level/Label"), "Level 57");

  Tap("TopBar/Pause");
  RunUntil([&] { return Top() == "PausePanel"; });
  Shot("pause");
  EXPECT_EQ(CurrentGameState(), GameState::Pause);
  // The pop-up is gone before the level moves again.
  Tap("PausePanel/Window/Resume");
  RunUntil([&] { return CurrentGameState() == GameState::Resume; });
  EXPECT_EQ(Top(), "");
}

// The pause, and the developer's on the bottom bar, pause only a level in play. Over a level that has ended, or waits
// under an offer, they do nothing: a pause over the victory held the time that its stars appear in, and the panel
// never took a tap.
TEST_F(InLevel, ThePauseButtonPausesOnlyALevelInPlay) {
  Shared<LaunchOptions>().dev = true;
  const Ref<Object> bar = Find("BottomBar");
  bar->SetActive(false);
  bar->SetActive(true);
  for (const char* button : {"TopBar/Pause", "BottomBar/Dev/Pause"}) {
    SCOPED_TRACE(button);
    for (const GameState state : {GameState::Victory, GameState::Failure, GameState::TimeUp, GameState::OutOfSpace,
                                  GameState::Quit, GameState::Pause}) {
      Publish(state);
      states.clear();
      Tap(button);
      Wait(1);
      EXPECT_THAT(states, testing::IsEmpty()) << static_cast<int>(state);
      EXPECT_EQ(Top(), "") << static_cast<int>(state);
    }
    Publish(GameState::Resume);
    Tap(button);
    RunUntil([&] { return Top() == "PausePanel"; });
    EXPECT_EQ(CurrentGameState(), GameState::Pause);
    Tap("PausePanel/Window/Resume");
    RunUntil([&] { return CurrentGameState() == GameState::Resume; });
  }
}

// The developer's controls on the top bar, there only with --dev: Win wins the level at once, and a whole number typed
// into the field is the level to play; anything else sets nothing.
TEST_F(InLevel, TheDevelopersControlsWinTheLevelAndChooseTheTestLevel) {
  EXPECT_FALSE(IsVisible("TopBar/Dev/NextLevel"));
  Shared<LaunchOptions>().dev = true;
  const Ref<Object> topBar = Find("TopBar");
  topBar->SetActive(false);
  topBar->SetActive(true);
  Settle();
  ASSERT_TRUE(IsVisible("TopBar/Dev/NextLevel"));
  states.clear();
  Tap("TopBar/Dev/NextLevel");
  Settle();
  EXPECT_THAT(states, testing::ElementsAre(GameState::Victory));
  Retype("TopBar/Dev/TestLevel", "12");
  EXPECT_EQ(Service<Droviq_GamePlayerManager>()->testLevelIndex, 12);
  Retype("TopBar/Dev/TestLevel", "12x");
  EXPECT_EQ(Service<Droviq_GamePlayerManager>()->testLevelIndex, 12);
}

// In a language read from the right the number follows the word there too, as in the level's other titles.
TEST_F(InLevel, InArabicTheTitlesNumberFollowsItsWordFromTheRight) {
  Await(game->FindDeep("Texts")->Get<services::LocalizationDictionary>()->LoadAsync("AR"));
  SetStored(PlayerDB_Droviq::level(), 4);
  Publish(GameState::Start);
  Settle();
  EXPECT_EQ(TextOf("TopBar/Level/Label"), services::ToRTLString("المستوى 5"));
  EXPECT_EQ(TextOf("TopBar/Level/Label").front(), '5') << "drawn from the left, the number comes first";
}

// The booster bar announces every start and restart, and nothing else; its developer's pause pushes the pause pop-up
// and pauses the level, and a player never sees it.
TEST_F(InLevel, TheBottomBarAnnouncesStartAndRestartAndItsDevelopersPauseOpensThePausePanel) {
  int announced = 0;
  Service<IEventBus>()->Register(
      HandlerKey(this, 1), std::function<void(const OnInGameObjectAfterClicked&)>([&](const auto&) { ++announced; }));
  for (const GameState state :
       {GameState::Start, GameState::Pause, GameState::Resume, GameState::Restart, GameState::Victory}) {
    Publish(state);
  }
  EXPECT_EQ(announced, 2);

  const Ref<Object> bar = Find("BottomBar");
  const Ref<Object> dev = bar->Find("Dev");
  ASSERT_TRUE(dev);
  EXPECT_FALSE(dev->IsActive());
  Shared<LaunchOptions>().dev = true;
  bar->SetActive(false);
  bar->SetActive(true);
  ASSERT_TRUE(dev->IsActive());
  Publish(GameState::Resume);
  Tap("BottomBar/Dev/Pause");
  RunUntil([&] { return Top() == "PausePanel"; });
  EXPECT_EQ(CurrentGameState(), GameState::Pause);
  EXPECT_EQ(states.back(), GameState::Pause);
}

// A button with the game's own click plays it in place of the engine's, on every tap, however fast they come: by its
// name, or by its number among the sound service's clips.
TEST_F(InLevel, AButtonWithTheGamesClickPlaysItsOwnClipOnEveryTapInPlaceOfTheEngines) {
  Publish(GameState::Start);
  TakeSounds();
  Tap("TopBar/Pause");
  RunUntil([&] { return Top() == "PausePanel"; });
  EXPECT_THAT(TakeSounds(), testing::ElementsAre("IntoGame"));
  Tap("PausePanel/Window/Close");
  RunUntil([&] { return Top().empty(); });
  EXPECT_THAT(TakeSounds(), testing::ElementsAre("CloseButton"));

  const auto& clips = dynamic_cast<shell::AudioManager*>(Service<shell::IAudioManager>())->GetAudioClipsName();
  ASSERT_GT(clips.size(), 3u);
  for (const auto& [fields, clip] :
       {std::pair<std::string, std::string>{R"(audioName="IntoGame")", "IntoGame"}, {R"(audioIndex="3")", clips[3]}}) {
    const Ref<Object> button = Build(fmt::format(R"(<Image><Button/><droviq.Droviq_ClickAudio {}/></Image>)", fields),
                                     game->FindDeep("GameUI"));
    Frames(1);
    TakeSounds();
    button->Get<Button>()->Click();
    button->Get<Button>()->Click();
    EXPECT_THAT(TakeSounds(), testing::ElementsAre(clip, clip)) << fields;
    button->Destroy();
  }
}

// The top bar sets the meter in every frame; a change that no star would show to a unit of its width draws nothing
// anew.
TEST_F(InLevel, TheStarMeterShowsEachStarToAUnitOfItsWidthAndRedrawsNothingForLess) {
  const Ref<StarController> meter = Find("TopBar/Clock/Stars")->Get<StarController>();
  const Ref<Image> third = Find("TopBar/Clock/Stars/Three/Fill")->Get<Image>();
  const float width = third->GetObject().Size().x;
  ASSERT_GT(width, 10);
  meter->SetValue(0.83f);
  EXPECT_FLOAT_EQ(meter->Value(), 0.83f);
  EXPECT_FLOAT_EQ(third->FillAmount(), std::round((0.83f - 0.66f) / 0.34f * width) / width);
  const std::uint64_t drawn = World::UnplacedRevision();
  meter->SetValue(0.8301f);
  EXPECT_EQ(World::UnplacedRevision(), drawn);
  meter->SetValue(0.8401f);
  EXPECT_GT(World::UnplacedRevision(), drawn);
  EXPECT_FLOAT_EQ(third->FillAmount(), std::round((0.8401f - 0.66f) / 0.34f * width) / width);
}

// The star meter empties from where a line ends, a part-filled star towards it too, and the clock's icon leads its
// time: from the right in a language read that way, and back again.
TEST_F(InLevel, TheStarMeterAndTheClockReadFromTheSideTheLanguageIsReadFrom) {
  const auto middle = [&](const std::string& path) { return ScreenRect(*Find("TopBar/Clock/" + path)).Center().x; };
  Find("TopBar/Clock/Stars")->Get<StarController>()->SetValue(0.5f);
  for (const char* language : {"AR", "EN"}) {
    const bool fromRight = language == std::string("AR");
    Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
    Settle();
    EXPECT_EQ(middle("Stars/One") > middle("Stars/Two"), fromRight) << language;
    EXPECT_EQ(middle("Stars/Two") > middle("Stars/Three"), fromRight) << language;
    EXPECT_EQ(Find("TopBar/Clock/Stars/Two/Fill")->LocalScale().x < 0, fromRight)
        << language << ": filled from the right";
    EXPECT_EQ(middle("Pill/Icon") > middle("Pill/Time"), fromRight) << language;
  }
}

// A background mask goes behind its siblings each time it is switched on, also after they were put behind it.
TEST_F(InLevel, ABackgroundMaskGoesBehindItsSiblingsEachTimeItShows) {
  const Ref<Object> row = Build(R"(<Object><Object name="Card"/><Object name="Label"/>
    <Object name="Mask" active="false"><droviq.BackgroundMask/></Object></Object>)");
  const Ref<Object> mask = row->Find("Mask");
  for (int shown = 0; shown < 2; ++shown) {
    mask->SetActive(true);
    EXPECT_EQ(mask->SiblingIndex(), 0) << shown;
    mask->SetActive(false);
    mask->SetAsLastSibling();
  }
}

// The frost of a freeze that a level ends under is gone, and does not come back as the next level starts.
TEST_F(InLevel, TheFrostOfALevelThatEndsFrozenStaysGoneWhenTheNextLevelStarts) {
  Open("GamePlayEffectPanel");
  const Ref<CanvasGroup> frost = game->FindDeep("Frost")->Get<CanvasGroup>();
  for (const GameState end : {GameState::Victory, GameState::Failure, GameState::BackToHome}) {
    Publish(GameState::Start);
    Publish(GameState::Freeze);
    Wait(1);
    ASSERT_GT(frost->Alpha(), 0.3f) << static_cast<int>(end);
    Publish(end);
    EXPECT_FLOAT_EQ(frost->Alpha(), 0) << static_cast<int>(end);
    Publish(GameState::Start);
    EXPECT_FLOAT_EQ(frost->Alpha(), 0) << static_cast<int>(end);
  }
}

// The pack's ad counts a view on the press, the first of a new UTC day after a reset, then the offer goes with the ad
// break; with no ad ready nothing is given.
TEST_F(InLevel, TheOffersAdCountsTheViewOnThePressAndWithNoAdReadyGoesAfterItsBreakGivingNothing) {
  SetStored(PlayerDB_Droviq::level(), 3);
  SetStored(PlayerDB_Droviq::magnetInv(), 0);
  // The host's ad break looks for an ad of its own, of which none is ready either.
  Provide<services::IInterstitialAd>(
      std::make_shared<shell::InterstitialAdProxy>(std::make_shared<services::MediationInterstitialAd>("break", 0)));
  PlayerData_Droviq& player = Service<GameDataManager_Droviq>()->PlayerData;
  const std::int64_t now = Screens::NowMillis();
  player.latestRewardVideoDate = now - 24LL * 60 * 60 * 1000;
  player.rewardAdViewTime.Set(3);
  Tap("BottomBar/Row/Magnet");
  RunUntil([&] { return Top() == "InGameItemPurchasePanel"; });
  Settle();
  // An earlier day's views are forgotten as the offer opens.
  EXPECT_EQ(player.rewardAdViewTime.Get(), 0);
  // As if an ad were ready when the offer opened.
  Stack().TopPanel()->GetObject().FindDeep("Ad")->SetActive(true);
  Stack().TopPanel()->GetObject().FindDeep("AdGrey")->SetActive(false);
  Tap("InGameItemPurchasePanel/Window/Ad");
  EXPECT_EQ(player.rewardAdViewTime.Get(), 1);
  EXPECT_GE(player.latestRewardVideoDate, now);
  RunUntil([&] { return Top() == "AdBreakPanel"; });
  Wait(2.5);
  EXPECT_EQ(Top(), "");
  EXPECT_EQ(Stored(PlayerDB_Droviq::magnetInv()), 0);
}

// The counter of the level's collected event items hides as a level starts, or starts again after it was lost, and
// shows with each pick of one, unless none has been collected.
TEST_F(InLevel, TheEventItemCounterHidesAtTheStartAndShowsTheLevelsCountWhenThereIsOne) {
  InGamePlayData_Droviq& level = Service<GameDataManager_Droviq>()->InGamePlayData();
  const auto pick = [&](int collected) {
    level.battlePassItemCollectedCount = collected;
    Service<IEventBus>()->Publish(OnEventItemClicked{});
    Settle();
  };
  for (const GameState start : {GameState::Start, GameState::Restart}) {
    pick(4);
    ASSERT_TRUE(IsVisible("TopBar/Cookies"));
    Publish(start);
    EXPECT_FALSE(IsVisible("TopBar/Cookies")) << static_cast<int>(start);
    pick(0);
    EXPECT_FALSE(IsVisible("TopBar/Cookies"));
    pick(2);
    EXPECT_TRUE(IsVisible("TopBar/Cookies"));
    EXPECT_EQ(TextOf("TopBar/Cookies/Label"), "2");
    Publish(GameState::Resume);
    EXPECT_TRUE(IsVisible("TopBar/Cookies"));
  }
}

// A level won by the developer's Win shows its stars and leads home, also when its pause is tapped straight after.
TEST_F(InLevelInPlay, APauseTappedAsTheDevelopersWinComesInLeavesTheVictoryToLeadHome) {
  Shared<LaunchOptions>().dev = true;
  Enter();
  Wait(6);
  PlayFromTheHome(1);
  Tap("TopBar/Dev/NextLevel");
  Tap("TopBar/Pause");
  RunUntil([&] { return Service<ui::UIStack>()->TopPanel()->GetObject().Name() == "VictoryPanel"; }, 10);
  Tap("VictoryPanel/Window/Continue");
  RunUntil([&] { return CurrentGameState() == GameState::BackToHome; }, 5);
}

// The back key in a level in play pauses it as the pause button does, and again it resumes: it never gives the level
// up, which only the pause panel's quit and the question after it do.
TEST_F(InLevelInPlay, TheBackKeyPausesALevelInPlayAndResumesIt) {
  Enter();
  Wait(6);
  PlayFromTheHome(1);
  const auto top = [] {
    const Ref<ui::UIPanel> panel = Service<ui::UIStack>()->TopPanel();
    return panel ? panel->GetObject().Name() : std::string();
  };
  const std::string level = top();
  PressKey("escape");
  RunUntil([&] { return top() == "PausePanel"; }, 5);
  EXPECT_EQ(CurrentGameState(), GameState::Pause);
  Wait(0.5);
  PressKey("escape");
  RunUntil([&] { return CurrentGameState() == GameState::Resume; }, 5);
  Wait(0.5);
  EXPECT_EQ(top(), level);
}

// On a stalled link a booster's last one is used once: the stock that a tap finds already holds the use before it, so
// a tap after the cooldown offers the pack, and the service, once it answers, has taken one and refused nothing.
TEST_F(InLevelInPlay, ALastBoosterTappedAgainOnAStalledLinkIsUsedOnce) {
  progress->Stored(social::Level::Droviq).Set(30);
  Enter();
  Wait(6);
  PlayFromTheHome(30);
  SetStored(PlayerDB_Droviq::undoInv(), 1);
  std::vector<std::string> picked;
  for (const auto& item : Pickable()) {
    if (picked.size() < 2 && std::ranges::find(picked, item->id) == picked.end()) {
      picked.push_back(item->id);
      Pick(item);
    }
  }
  ASSERT_EQ(BarIds().size(), 2u);
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("BottomBar/Row/Undo");
  Wait(1.3);
  EXPECT_EQ(BarIds().size(), 1u);
  Tap("BottomBar/Row/Undo");
  Wait(1.3);
  EXPECT_EQ(BarIds().size(), 1u);
  EXPECT_EQ(Service<ui::UIStack>()->TopPanel()->GetObject().Name(), "InGameItemPurchasePanel");
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(5);
  EXPECT_EQ(Stored(PlayerDB_Droviq::undoInv()), 0);
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::Not(testing::Contains(testing::HasSubstr("refused"))));
}

}  // namespace
}  // namespace zembrel::minigames::droviq
