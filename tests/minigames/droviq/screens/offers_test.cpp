// What a player is offered when a level is about to be lost, and what refusing and quitting do.

#include "minigames/droviq/screens/offers.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "screens_fixture.h"
#include "services/text/right_to_left.h"
#include "shell/cloud/player_db.h"
#include "social/backend/user.h"

namespace zembrel::minigames::droviq {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

class Offers : public test::DroviqScreens {
 protected:
  // Taps the close button of the top panel until it gives up; answers how many taps that took.
  int RefuseUntilFailure(const std::string& panel) {
    states.clear();
    for (int taps = 1; taps <= 5; ++taps) {
      Tap(panel + "/Window/Close");
      Settle();
      if (std::ranges::find(states, GameState::Failure) != states.end()) return taps;
    }
    return 0;
  }
  // The two pack offers: of one booster in a level, of a pre-level booster before it.
  void OpenTheInLevelOffer() {
    Open<InGameItemInputParameter>("InGameItemPurchasePanel",
                                   {"notEnoughBoostersPopupShuffle", "Shuffle", 3, 190, InGameItemType::Shuffle});
  }
  void OpenThePreLevelOffer() {
    Open<BoosterInputParameter>("BoosterPurchasePanel", {.Cost = 190,
                                                         .ItemCount = 3,
                                                         .ItemName = "SUPER LIGHTNING",
                                                         .IconName = "SuperLightning",
                                                         .Type = BoosterType::Lightning});
  }
};

TEST_F(Offers, RefusingShowsWhatIsLostFirstAndAStreakOneStepMore) {
  const struct {
    std::string panel;
    int streak;
    int taps;
  } cases[] = {
      {"TimeUpPanel", 0, 2},     {"TimeUpPanel", 2, 3},         {"OutOfSpacePanel", 0, 2},
      {"OutOfSpacePanel", 3, 3}, {"QuitLevelPopupPanel", 0, 1}, {"QuitLevelPopupPanel", 3, 2},
  };
  for (const auto& c : cases) {
    SetStored(PlayerDB_Droviq::winStreak(), c.streak);
    Open(c.panel);
    EXPECT_EQ(RefuseUntilFailure(c.panel), c.taps) << c.panel << " " << c.streak;
    RunUntil([&] { return Top().empty(); });
  }
}

// A refusal turns to the next page of what is lost as a line goes on: the page read slides out past where the line
// starts, and the next one comes in from where it ends. Each page's row of what is lost reads from where a line
// starts too, and what it hides (the hearts, always) leaves no gap: the row shown stays in the middle.
TEST_F(Offers, ARefusalTurnsThePageTheWayTheLanguageIsRead) {
  SetStored(PlayerDB_Droviq::winStreak(), 3);
  Service<GameDataManager_Droviq>()->InGamePlayData().battlePassItemCollectedCount = 2;
  const struct {
    std::string panel;
    std::string page;
    int firstRows;  // the first page with a row of what is lost
  } panels[] = {{"TimeUpPanel", "Group", 2}, {"QuitLevelPopupPanel", "Page", 1}};
  for (const char* language : {"AR", "EN"}) {
    const bool fromRight = language == std::string("AR");
    Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
    for (const auto& [panel, page, firstRows] : panels) {
      Open(panel);
      const Object& window = Stack().TopPanel()->GetObject();
      const auto pageOf = [&](int n) { return window.FindDeep(page + std::to_string(n)); };
      const auto x = [&](int n) { return pageOf(n)->LocalPosition().x; };
      // The names shown in a page's row, in reading order.
      const auto rowRead = [&](int n) {
        const Object& rows = *pageOf(n)->FindDeep("Rows");
        std::vector<std::pair<float, std::string>> shown;
        float left = std::numeric_limits<float>::max(), right = std::numeric_limits<float>::lowest();
        for (const Ref<Object>& item : rows.Children()) {
          if (!item->IsActive()) continue;
          const auto rect = ScreenRect(*item);
          left = std::min(left, rect.min.x);
          right = std::max(right, rect.Max().x);
          shown.emplace_back(fromRight ? -rect.Center().x : rect.Center().x, item->Name());
        }
        EXPECT_NEAR((left + right) / 2, ScreenRect(rows).Center().x, 1) << language << " " << panel << " " << n;
        std::ranges::sort(shown);
        std::vector<std::string> names;
        for (const auto& [at, name] : shown) names.push_back(name);
        return names;
      };
      EXPECT_THAT(rowRead(firstRows), ElementsAre("Star", "Cookies")) << language << " " << panel;
      EXPECT_THAT(rowRead(firstRows + 1), ElementsAre("Crown", "Lightning", "ExtraTime")) << language << " " << panel;
      EXPECT_EQ(x(2) < 0, fromRight) << language << " " << panel << ": the next page waits where a line ends";
      Tap(panel + "/Window/Close");
      Wait(0.5);
      EXPECT_EQ(x(1) > 0, fromRight) << language << " " << panel << ": the page read leaves past where a line starts";
      EXPECT_NEAR(x(2), 0, 1) << language << " " << panel;
      Await(Stack().Pop(1));
      Settle();
    }
  }
}

// Each page turned to comes to rest where the first page rests, whole inside the pages' frame: the heading or tip
// above its row as well as the row. The page read leaves along the line, at the height where it rested.
TEST_F(Offers, EveryPageTurnedToRestsWhereTheFirstPageRests) {
  SetStored(PlayerDB_Droviq::winStreak(), 3);
  const struct {
    std::string panel;
    std::string holder;
    std::string page;
    int pages;
  } panels[] = {{"TimeUpPanel", "Groups", "Group", 3},
                {"OutOfSpacePanel", "Groups", "Group", 3},
                {"QuitLevelPopupPanel", "Pages", "Page", 2}};
  for (const char* language : {"AR", "EN"}) {
    Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
    for (const auto& [panel, holder, page, pages] : panels) {
      Open(panel);
      Wait(0.5);  // past the pop-in
      const Object& window = Stack().TopPanel()->GetObject();
      const Rect frame = ScreenRect(*window.FindDeep(holder));
      const auto pageOf = [&](int n) { return window.FindDeep(page + std::to_string(n)); };
      const Rect rest = ScreenRect(*pageOf(1));
      for (int n = 2; n <= pages; ++n) {
        const std::string where = language + (" " + panel) + " page " + std::to_string(n);
        Tap(panel + "/Window/Close");
        Wait(0.5);
        const Rect shown = ScreenRect(*pageOf(n));
        EXPECT_NEAR(shown.min.x, rest.min.x, 1) << where;
        EXPECT_NEAR(shown.min.y, rest.min.y, 1) << where;
        EXPECT_NEAR(ScreenRect(*pageOf(n - 1)).min.y, rest.min.y, 1) << where << ": the page read keeps its height";
        for (const Ref<Object>& part : pageOf(n)->Children()) {
          if (!part->IsActive()) continue;
          const Rect at = ScreenRect(*part);
          EXPECT_TRUE(at.min.y >= frame.min.y - 1 && at.Max().y <= frame.Max().y + 1)
              << where << ": " << part->Name() << " is cut off by the frame";
        }
      }
      Await(Stack().Pop(1));
      Settle();
    }
  }
}

TEST_F(Offers, TheCoinContinueTakesExactlyThePriceOnceAndOneCoinShortChangesNothing) {
  Open("OutOfSpacePanel");
  SetStored(shell::PlayerDB::Coins(), 99);
  Tap("OutOfSpacePanel/Window/Continue");
  Settle();
  EXPECT_EQ(Top(), "OutOfSpacePanel");
  EXPECT_THAT(states, Not(Contains(GameState::Resume)));

  SetStored(shell::PlayerDB::Coins(), 100);
  Tap("OutOfSpacePanel/Window/Continue");
  TryTap("OutOfSpacePanel/Window/Continue");
  RunUntil([&] { return Top().empty(); });
  EXPECT_EQ(Stored(shell::PlayerDB::Coins()), 0);
  EXPECT_EQ(std::ranges::count(states, GameState::Resume), 1);
}

// A finger still tapping the pile as an offer pops up over it presses nothing that the player has not seen: until
// the window has come in, neither its coin continue nor the pack's buy takes a tap. Once it is there, they do.
TEST_F(Offers, ATapBeforeTheWindowHasComeInPressesNothingInIt) {
  const struct {
    std::string panel;
    std::string button;
    std::function<void()> push;
  } offers[] = {{"OutOfSpacePanel", "Continue", [&] { Stack().PushAsync("OutOfSpacePanel", false).Forget(); }},
                {"InGameItemPurchasePanel", "Buy", [&] {
                   Stack()
                       .PushAsync<InGameItemInputParameter>(
                           "InGameItemPurchasePanel",
                           {"notEnoughBoostersPopupShuffle", "Shuffle", 3, 190, InGameItemType::Shuffle}, false)
                       .Forget();
                 }}};
  for (const auto& [panel, button, push] : offers) {
    SetStored(shell::PlayerDB::Coins(), 500);
    states.clear();
    push();
    RunUntil([&] { return Top() == panel; });
    Frames(2);
    const std::string path = panel + "/Window/" + button;
    EXPECT_FALSE(headless::IsTappable(*Find(path))) << panel;
    TryTap(path);
    Settle();
    EXPECT_EQ(Stored(shell::PlayerDB::Coins()), 500) << panel;
    EXPECT_EQ(Top(), panel);
    Tap(path);
    RunUntil([&] { return Top().empty(); });
    EXPECT_LT(Stored(shell::PlayerDB::Coins()), 500) << panel;
  }
}

// The time offered reads as one line in the language's own direction: from the right, the signed number then, apart
// from it, its unit (the isolated form of its one letter, drawn on the number's left).
TEST_F(Offers, TheTimeUpGainReadsAsOneLineInItsLanguage) {
  const struct {
    std::string language;
    std::string gain;
  } cases[] = {{"EN", "+60s"}, {"DE", "+60 s"}, {"AR", "\uFE99 +60"}};
  for (const auto& c : cases) {
    Await(game->FindDeep("Texts")->Get<services::LocalizationDictionary>()->LoadAsync(c.language));
    Open("TimeUpPanel");
    EXPECT_EQ(TextOf("TimeUpPanel/Window/Groups/Group1/Gain"), c.gain) << c.language;
    Await(Stack().Pop(1));
    Settle();
  }
}

// A price's coin or gem and an ad's film lead their button's text: from the right in a language read that way.
TEST_F(Offers, ThePricesAndAdsIconsStandWhereTheirButtonsTextStarts) {
  const std::pair<std::string, std::function<void()>> panels[] = {
      {"TimeUpPanel", [&] { Open("TimeUpPanel"); }},
      {"OutOfSpacePanel", [&] { Open("OutOfSpacePanel"); }},
      {"BoosterPurchasePanel", [&] { OpenThePreLevelOffer(); }},
      {"InGameItemPurchasePanel", [&] { OpenTheInLevelOffer(); }},
  };
  for (const char* language : {"AR", "EN"}) {
    const bool fromRight = language == std::string("AR");
    Await(services::Localization::Instance().Dictionary()->LoadAsync(language));
    for (const auto& [panel, open] : panels) {
      open();
      const Object& window = Stack().TopPanel()->GetObject();
      // Measured whether or not an ad is ready to show the button.
      const auto middle = [&](const std::string& button, const char* part) {
        return ScreenRect(*window.FindDeep(button)->FindDeep(part)).Center().x;
      };
      const std::string buy = panel.ends_with("PurchasePanel") ? "Buy" : "Continue";
      EXPECT_EQ(middle(buy, "Coin") > middle(buy, "Label"), fromRight) << language << " " << panel;
      EXPECT_EQ(middle("Ad", "Video") > middle("Ad", "Label"), fromRight) << language << " " << panel;
      Await(Stack().Pop(1));
      Settle();
    }
  }
}

// Both pack offers close up under their last button by the same margin: the pre-level one, which has no decline
// button, leaves no empty band where the in-level one has it.
TEST_F(Offers, ThePackOffersEndTheSameMarginBelowTheirLastButton) {
  const std::function<void()> opens[] = {
      [&] { OpenTheInLevelOffer(); },
      [&] { OpenThePreLevelOffer(); },
  };
  std::vector<float> margins;
  for (const auto& open : opens) {
    open();
    Wait(0.5);
    const Ref<Object> window = Stack().TopPanel()->GetObject().FindDeep("Window");
    float lowest = ScreenRect(*window).Max().y;
    for (const char* button : {"Buy", "Ad", "AdGrey", "NoThanks"}) {
      const Ref<Object> shown = window->Find(button);
      if (shown && shown->IsActiveInHierarchy()) lowest = std::min(lowest, ScreenRect(*shown).min.y);
    }
    margins.push_back(lowest - ScreenRect(*window).min.y);
    Await(Stack().Pop(1));
    Settle();
  }
  EXPECT_NEAR(margins[1], margins[0], 1);
}

// A price wears the picture of the balance that pays it, as the host shows that balance: the coins their coin, and the
// social currency (the host's clan coins, which found a clan) the clan coin, never a gem of the puzzle's boards.
TEST_F(Offers, EachPriceWearsThePictureOfTheBalanceThatPaysIt) {
  const struct {
    std::string panel;
    std::function<void()> open;
    std::string icon;
    std::string sprite;
  } cases[] = {
      {"TimeUpPanel", [&] { Open("TimeUpPanel"); }, "Continue/Coin", "coin"},
      {"OutOfSpacePanel", [&] { Open("OutOfSpacePanel"); }, "Continue/Coin", "coin"},
      {"InGameItemPurchasePanel", [&] { OpenTheInLevelOffer(); }, "Buy/Coin", "coin"},
      {"BoosterPurchasePanel", [&] { OpenThePreLevelOffer(); }, "Buy/Coin", "clan_coin"},
      {"GetMoreLivesPanel", [&] { Open("GetMoreLivesPanel"); }, "Refill/Coin", "clan_coin"},
      {"OutOfLivesPanel", [&] { Open("OutOfLivesPanel"); }, "Refill/Coin", "clan_coin"},
  };
  for (const auto& c : cases) {
    c.open();
    const Ref<Object> icon = Stack().TopPanel()->GetObject().FindDeep("Window")->Find(c.icon);
    ASSERT_TRUE(icon) << c.panel << " has no " << c.icon;
    EXPECT_EQ(icon->Get<Image>()->GetSprite().Name(), c.sprite) << c.panel;
    Await(Stack().Pop(1));
    Settle();
  }
}

// Out of the service's reach, the home's play button starts nothing on records this device has never read, and says
// so. Once play has read them here, the offers and the quit pop-up lead on from them, the streak's warning included.
TEST_F(Offers, OutOfTheServicesReachTheyLeadOnFromTheRecordsPlayRead) {
  Seed(PlayerDB_Droviq::winStreak().GetPath().ToString(), realtime::Value(3));
  Open("Droviq_HomePanel");
  Wait(6);
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  Settle();
  states.clear();
  Tap("Droviq_HomePanel/Play");
  EXPECT_EQ(Toast(), "Your progress could not be loaded. Check your connection.");
  Wait(2);
  EXPECT_EQ(Top(), "Droviq_HomePanel");
  EXPECT_THAT(states, Not(Contains(GameState::Start)));

  me.Client().SetLinkFault(realtime::LinkFault::None);
  Tap("Droviq_HomePanel/Play");
  RunUntil([&] { return Top() == "BoosterSelectPanel"; }, 5);
  ASSERT_EQ(Top(), "BoosterSelectPanel");
  Await(Stack().Pop(1));
  me.Client().SetLinkFault(realtime::LinkFault::Down);
  Settle();
  const struct {
    std::string panel;
    int taps;
  } cases[] = {{"TimeUpPanel", 3}, {"OutOfSpacePanel", 3}, {"QuitLevelPopupPanel", 2}};
  for (const auto& c : cases) {
    Open(c.panel);
    EXPECT_EQ(RefuseUntilFailure(c.panel), c.taps) << c.panel;
    RunUntil([&] { return Top() != c.panel; });
  }
  me.Client().SetLinkFault(realtime::LinkFault::None);
}

// The back key stays too: the close button, which it would press otherwise, gives the level up.
TEST_F(Offers, StayingResumesTheLevelAndCloses) {
  for (const bool byKey : {false, true}) {
    SCOPED_TRACE(byKey ? "back key" : "tap");
    Open("QuitLevelPopupPanel");
    Wait(0.5);
    states.clear();
    if (byKey) {
      PressKey("escape");
    } else {
      Tap("QuitLevelPopupPanel/Window/Stay");
    }
    RunUntil([&] { return Top().empty(); });
    EXPECT_THAT(states, ElementsAre(GameState::Resume));
  }
}

// A quit whose read of the streak waits on a stalled link, and a stay tapped meanwhile: the level goes on, and the read
// that comes back after the pop-up has gone loses it no more.
TEST_F(Offers, AStayWhileAQuitStillReadsTheStreakKeepsTheLevel) {
  SetStored(PlayerDB_Droviq::winStreak(), 0);
  Open("QuitLevelPopupPanel");
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  states.clear();
  Tap("QuitLevelPopupPanel/Window/Quit");
  Tap("QuitLevelPopupPanel/Window/Stay");
  RunUntil([&] { return Top().empty(); });
  Wait(3);  // long enough for the closed pop-up to go
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(30);
  EXPECT_THAT(states, ElementsAre(GameState::Resume));
  TakeLog(LogLevel::Warning);
}

// A pop-up that is left while its list of what is lost still reads the streak, and has gone by the time the answer
// comes, is not filled in after it has gone.
TEST_F(Offers, AListOfWhatIsLostWhosePopUpHasGoneIsNotFilledAfterIt) {
  SetStored(PlayerDB_Droviq::winStreak(), 2);
  for (const char* panel : {"TimeUpPanel", "OutOfSpacePanel", "QuitLevelPopupPanel"}) {
    me.Client().SetLinkFault(realtime::LinkFault::Stall);
    Open(panel);
    Await(Stack().Pop(1));
    Wait(3);  // long enough for the closed pop-up to go
    me.Client().SetLinkFault(realtime::LinkFault::None);
    Wait(2);
    EXPECT_EQ(Top(), "") << panel;
  }
  TakeLog(LogLevel::Warning);
}

// Quit and close both quit. Tapped one after the other while the streak is read on a slow link, they turn to the
// streak's page once: the level is lost only by a quit from that page.
TEST_F(Offers, AQuitAndACloseTappedWhileTheStreakIsReadTurnToTheStreaksPageOnce) {
  // Never read here, so a read of it needs the service.
  Seed(PlayerDB_Droviq::winStreak().GetPath().ToString(), realtime::Value(3));
  Open("QuitLevelPopupPanel");
  states.clear();
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Tap("QuitLevelPopupPanel/Window/Quit");
  Tap("QuitLevelPopupPanel/Window/Close");
  Wait(1);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(3);
  EXPECT_THAT(states, IsEmpty());
  EXPECT_EQ(Top(), "QuitLevelPopupPanel");
  Tap("QuitLevelPopupPanel/Window/Quit");
  RunUntil([&] { return Top().empty(); });
  EXPECT_THAT(states, ElementsAre(GameState::Failure));
}

// A refusal whose read of the streak fails, the link having stalled until it was given up, leaves the offer as it was:
// once the link is back, the next press reads again and gives up.
TEST_F(Offers, ARefusalWhoseStreakReadFailsLeavesTheOfferToTapAgain) {
  // Never read here, so a read of it needs the service.
  Seed(PlayerDB_Droviq::winStreak().GetPath().ToString(), realtime::Value(0));
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Open("TimeUpPanel");
  states.clear();
  Tap("TimeUpPanel/Window/Close");
  Tap("TimeUpPanel/Window/Close");
  Wait(20);
  TakeLog(LogLevel::Warning);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Settle();
  EXPECT_THAT(states, IsEmpty());
  Tap("TimeUpPanel/Window/Close");
  RunUntil([&] { return Top().empty(); });
  EXPECT_THAT(states, ElementsAre(GameState::Failure));
}

// No ad network runs in the test, so an ad is never shown to its end.
TEST_F(Offers, AnAdThatGivesNothingLeavesTheOfferOpen) {
  Open("OutOfSpacePanel");
  // As if an ad were ready when the offer opened.
  Stack().TopPanel()->GetObject().FindDeep("Ad")->SetActive(true);
  Stack().TopPanel()->GetObject().FindDeep("AdGrey")->SetActive(false);
  states.clear();
  Tap("OutOfSpacePanel/Window/Ad");
  Wait(1);
  EXPECT_EQ(Top(), "OutOfSpacePanel");
  EXPECT_THAT(states, Not(Contains(GameState::Resume)));
}

// The service decides a spend after the tap's frame, by which time the player may have left the game.
class OffersOnTheService : public test::DroviqScreens {
 protected:
  OffersOnTheService() : DroviqScreens("EN", Balances::OnTheService) {}
};

TEST_F(OffersOnTheService, ACoinContinueWhoseVisitEndsBeforeTheSpendIsDecidedCostsNothing) {
  Open("OutOfSpacePanel");
  SetStored(shell::PlayerDB::Coins(), 500);
  Tap("OutOfSpacePanel/Window/Continue");
  Droviq_QuoteHelper::ClearInstance();
  Settle();
  ASSERT_FALSE(game);
  EXPECT_EQ(Stored(shell::PlayerDB::Coins()), 500);
}

class AdButtons : public test::DroviqScreens, public testing::WithParamInterface<std::string> {
 protected:
  AdButtons() : DroviqScreens(GetParam()) {}
};

// An offer's ad button holds its words on one line, as its price beside it does, in every language: two lines crowd
// the button's top edge.
TEST_P(AdButtons, HoldTheirWordsOnOneLine) {
  const std::pair<std::string, std::function<void()>> panels[] = {
      {"OutOfSpacePanel", [&] { Open("OutOfSpacePanel"); }},
      {"InGameItemPurchasePanel",
       [&] {
         Open<InGameItemInputParameter>("InGameItemPurchasePanel",
                                        {"notEnoughBoostersPopupShuffle", "Shuffle", 3, 190, InGameItemType::Shuffle});
       }},
  };
  for (const auto& [panel, open] : panels) {
    open();
    Object& ad = *Stack().TopPanel()->GetObject().FindDeep("Ad");
    ad.SetActive(true);
    Frames(2);
    const Ref<Text> label = ad.FindDeep("Label")->Get<Text>();
    const std::string where = fmt::format("{} {} \"{}\"", GetParam(), panel, label->GetText());
    EXPECT_EQ(label->Layout().lines.size(), 1u) << where;
    EXPECT_FALSE(label->Layout().truncated) << where;
    Await(Stack().Pop(1));
    Settle();
  }
}

INSTANTIATE_TEST_SUITE_P(Languages, AdButtons, testing::Values("EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"));

}  // namespace
}  // namespace zembrel::minigames::droviq
