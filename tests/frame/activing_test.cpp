#include "frame/activing.h"

#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;

class Clock : public test::EngineTest {
 protected:
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& unit : activing->UpdateActions()) names.push_back(unit.name);
    return names;
  }

  Ref<Activing> activing = Object::Create("Activing")->Add<Activing>();
  std::vector<std::string> ran;
};

TEST_F(Clock, ANameAddedAgainKeepsOneEntryWithTheLaterActionAtTheEnd) {
  activing->AddUpdateAction("Global", {}, [this] { ran.push_back("first"); });
  activing->AddUpdateAction("UiTools", {}, [this] { ran.push_back("tools"); });
  activing->AddUpdateAction("Global", {}, [this] { ran.push_back("second"); });
  activing->RemoveUpdateAction("not registered");
  EXPECT_THAT(Names(), ElementsAre("UiTools", "Global"));
  Frames(1);
  EXPECT_THAT(ran, ElementsAre("second", "tools"));  // from the last entry to the first

  activing->RemoveUpdateAction("Global");
  EXPECT_THAT(Names(), ElementsAre("UiTools"));
  EXPECT_EQ(Activing::Its(), activing);
}

TEST_F(Clock, AnOwnedActionIsDroppedUnrunOnceItsOwnerHasGone) {
  const Ref<Object> canvas = Object::Create("Canvas");
  int owned = 0;
  int free = 0;
  int unowned = 0;
  activing->AddFixedUpdateAction("clear cache", canvas, [&] { ++owned; });
  activing->AddFixedUpdateAction("UpdateCamerasFollow", {}, [&] { ++free; });
  activing->AddFixedUpdateAction("kept", canvas, [&] { ++unowned; }, false);
  Wait(0.1);
  EXPECT_GT(owned, 0);
  canvas->Destroy();
  Frames(1);  // destruction completes when the frame ends
  const int before = owned;
  Wait(0.1);
  EXPECT_EQ(owned, before);
  EXPECT_EQ(unowned, free);
  ASSERT_EQ(activing->FixedUpdateActions().size(), 2u);
}

TEST_F(Clock, AnActionMayRemoveItselfAndOneAddedDuringTheWalkWaitsForTheNextFrame) {
  activing->AddUpdateAction("once", {}, [this] {
    ran.push_back("once");
    activing->RemoveUpdateAction("once");
    activing->AddUpdateAction("later", {}, [this] { ran.push_back("later"); });
  });
  Frames(1);
  EXPECT_THAT(ran, ElementsAre("once"));
  Frames(1);
  EXPECT_THAT(ran, ElementsAre("once", "later"));
}

TEST_F(Clock, QuitActionsRunOnceEachWhenTheGameQuits) {
  activing->AddQuitAction("MyAsync", [this] { ran.push_back("old"); });
  activing->AddQuitAction("Save", [this] { ran.push_back("save"); });
  activing->AddQuitAction("MyAsync", [this] { ran.push_back("stop tasks"); });
  activing->AddQuitAction("empty", {});
  World::Current().Quit();
  EXPECT_THAT(ran, ElementsAre("stop tasks", "save"));
  activing->GetObject().Destroy();
  Frames(1);
}

}  // namespace
}  // namespace zembrel::frame
