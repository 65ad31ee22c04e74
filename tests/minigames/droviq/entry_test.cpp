#include "engine/canvas/input.h"
#include "engine/host/stored_settings.h"
#include "engine/mesh/lighting.h"
#include "engine/scene/world.h"
#include "minigames/droviq/entry/mini_game_droviq.h"
#include "minigames/droviq/play_fixture.h"
#include "services/minigames/mini_game_manager.h"

namespace zembrel::minigames::droviq::test {
namespace {

class DroviqEntry : public DroviqPlay {
 public:
  DroviqEntry() {
    host = Build(R"(<Object name="Host">
      <Object name="HostCamera" tag="MainCamera"><Camera/></Object>
      <MiniGameManager mainCanvas="Main" miniGameCanvas="Mini" miniGameLoadingCanvas="Loading" games="Droviq"/>
      <Object name="Main"/><Object name="Mini"/><Object name="Loading" active="false"/>
      <droviq.MiniGame_Droviq name="Droviq" gameTag="droviq" gamePlayTemplate="droviq:templates/DroviqGamePlay.xml"/>
    </Object>)");
    descriptor = host->FindDeep("Droviq")->Get<MiniGame_Droviq>();
    manager = host->Get<services::MiniGameManager>();
    Shared<StoredSettings>().SetInt(descriptor->GameVersionDownloadTag(), 1);
  }

  void EnterAndLeave() {
    ASSERT_TRUE(Await(manager->GameInit(descriptor)));
    EXPECT_FALSE(host->Find("HostCamera")->IsActive());
    EXPECT_FALSE(Shared<Input>().IsMultiTouchEnabled());
    EXPECT_NE(Shared<RenderSettings>().GetAmbient(), hostAmbient);
    Await(descriptor->ExitGame());
    Wait(0.5);
  }

  Ref<Object> host;
  Ref<MiniGame_Droviq> descriptor;
  Ref<services::MiniGameManager> manager;
  Ambient hostAmbient = Shared<RenderSettings>().GetAmbient();
};

TEST_F(DroviqEntry, LeavingRestoresTheHostAndEveryEntryStartsFreshWithoutLeavingListenersBehind) {
  Shared<Input>().SetMultiTouchEnabled(true);
  EnterAndLeave();
  const int listeners = CallbackList::LiveCount();
  const int objects = World::Current().ObjectCount();
  for (int entry = 0; entry < 3; ++entry) {
    EnterAndLeave();
    EXPECT_TRUE(host->Find("HostCamera")->IsActive());
    EXPECT_TRUE(Shared<Input>().IsMultiTouchEnabled());
    EXPECT_EQ(Shared<RenderSettings>().GetAmbient(), hostAmbient);
    EXPECT_EQ(Droviq_QuoteHelper::Existing(), nullptr);
    EXPECT_FALSE(descriptor->IsInGame());
  }
  EXPECT_EQ(CallbackList::LiveCount(), listeners);
  EXPECT_EQ(World::Current().ObjectCount(), objects);
}

// An exit lets go of the game's services at once, while its objects go only at the end of the frame. Neither that
// frame's physics steps nor a booster's routine that ends later may reach the level clock that went with them.
TEST_F(DroviqEntry, LeavingMidLevelOrMidFreezeReachesNoneOfTheServicesThatTheExitLetGo) {
  for (const bool freezing : {true, false}) {
    SCOPED_TRACE(freezing ? "mid-freeze" : "mid-level");
    Await(descriptor->Init(manager));
    StartLevel(30);
    if (freezing) {
      SetStored(PlayerDB_Droviq::freezeTimeInv(), 1);
      Field().OnFreezeActivate();
      ASSERT_EQ(Stored(PlayerDB_Droviq::freezeTimeInv()), 0);  // the freeze is on
    }
    descriptor->ExitGame().Forget();
    EXPECT_EQ(ServiceIfAny<Timer>(), nullptr);
    Wait(11);  // past the freeze's end
    EXPECT_EQ(Droviq_QuoteHelper::Existing(), nullptr);
    EXPECT_FALSE(descriptor->IsInGame());
  }
}

// The pre-level boosters read their unlimited periods as the pile drops in. A visit left while such a read waits on a
// stalled link ends there whenever the read comes back: nothing reads the records that the exit let go, the booster
// already given is paid, and the one still to come is neither given nor paid.
TEST_F(DroviqEntry, LeavingWhileADropInsBoosterReadWaitsOnAStalledLinkPaysOnlyWhatWasGiven) {
  Await(descriptor->Init(manager));
  SetStored(PlayerDB_Droviq::lightningInv(), 2);
  SetStored(PlayerDB_Droviq::extraTimeInv(), 2);
  InGamePlayData_Droviq& play = Data().InGamePlayData();
  play.useBoosterLightning = true;
  play.useBoosterExtraTime = true;
  me.Client().SetLinkFault(realtime::LinkFault::Stall);
  Field().testLevelIndex = 30;
  DroviqExtensions::GameStart(*Service<IEventBus>());
  Wait(4);
  descriptor->ExitGame().Forget();
  EXPECT_EQ(ServiceIfAny<GameDataManager_Droviq>(), nullptr);
  me.Client().SetLinkFault(realtime::LinkFault::None);
  Wait(30);
  EXPECT_EQ(Droviq_QuoteHelper::Existing(), nullptr);
  // The lightning struck and is paid; the extra time was never given.
  EXPECT_EQ(Stored(PlayerDB_Droviq::lightningInv()), 1);
  EXPECT_EQ(Stored(PlayerDB_Droviq::extraTimeInv()), 2);
}

// The back key on the home leaves the game as its exit button does, back to the host's games; a pop-up over the home
// takes the key first, and in a level the key pauses it and gives nothing up.
TEST_F(DroviqEntry, TheBackKeyOnTheHomeLeavesTheGameOnceNoPopUpOrLevelStandsOverIt) {
  ASSERT_TRUE(Await(manager->GameInit(descriptor)));
  Wait(2);  // past the home's fade-in
  Tap("Droviq_HomePanel/TopMenu/Settings");
  Wait(0.5);
  PressKey("escape");
  Wait(0.5);
  EXPECT_TRUE(descriptor->IsInGame()) << "the settings close first";
  EXPECT_EQ(Service<ui::UIStack>()->TopPanel()->GetObject().Name(), "Droviq_HomePanel");

  PlayFromTheHome(30);
  PressKey("escape");
  Wait(0.5);
  EXPECT_TRUE(descriptor->IsInGame()) << "a level is paused, not left";
  EXPECT_EQ(Service<ui::UIStack>()->TopPanel()->GetObject().Name(), "PausePanel");
  Service<ui::UIStack>()->Pop().Forget();
  Wait(0.5);
  PublishGameState(*Service<IEventBus>(), GameState::BackToHome);
  Wait(0.5);
  ASSERT_EQ(Service<ui::UIStack>()->TopPanel()->GetObject().Name(), "Droviq_HomePanel");

  PressKey("escape");
  Wait(1);
  EXPECT_FALSE(descriptor->IsInGame());
  EXPECT_EQ(Droviq_QuoteHelper::Existing(), nullptr);
  EXPECT_TRUE(host->Find("HostCamera")->IsActive());
}

// A window closed in the middle of a level ends every object at once, without the game's exit.
TEST_F(DroviqEntry, QuittingInTheMiddleOfALevelEndsTheGameWithoutItsExit) {
  Await(descriptor->Init(manager));
  StartLevel(30);
  Ref<Object> play = &Service<DroviqGameManager>()->GetObject();
  while (play->Parent()) play = play->Parent();
  play->Destroy();
  Frames(3);
  EXPECT_FALSE(play);
}

TEST_F(DroviqEntry, TheGameListShowsTheStoredLevelCountedFromOne) {
  EXPECT_EQ(Await(descriptor->GameInfo()), "Level : 1");
  progress->Stored(social::Level::Droviq).Set(41);
  EXPECT_EQ(Await(descriptor->GameInfo()), "Level : 42");
  progress->Stored(social::Level::Droviq).Set(-3);
  EXPECT_EQ(Await(descriptor->GameInfo()), "Level : 1");
  // A level at the int range's end shows there, where counting it from one overflowed.
  progress->Stored(social::Level::Droviq).Set(std::numeric_limits<int>::max());
  EXPECT_EQ(Await(descriptor->GameInfo()), "Level : 2147483647");
}

}  // namespace
}  // namespace zembrel::minigames::droviq::test
