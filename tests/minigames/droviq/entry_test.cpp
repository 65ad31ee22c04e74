#include "engine/canvas/input.h"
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
  }

  void EnterAndLeave() {
    Await(descriptor->Init(manager));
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

TEST_F(DroviqEntry, TheGameListShowsTheStoredLevelCountedFromOne) {
  EXPECT_EQ(Await(descriptor->GameInfo()), "Level : 1");
  SetStored(PlayerDB_Droviq::level(), 41);
  EXPECT_EQ(Await(descriptor->GameInfo()), "Level : 42");
  SetStored(PlayerDB_Droviq::level(), -3);
  EXPECT_EQ(Await(descriptor->GameInfo()), "Level : 1");
}

}  // namespace
}  // namespace zembrel::minigames::droviq::test
