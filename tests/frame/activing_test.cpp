/*
 * Checks the named actions that a component runs at each update, at each fixed update and on
 * quitting. Each test registers small functions, lets frames or time pass, and compares what they
 * recorded with the order and number expected. The cases cover names used twice, owners that die,
 * lists changed while they are walked, and actions that throw.
 */
#include "frame/activing.h"

#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::AllOf;
using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;

class Clock : public test::EngineTest {
 protected:
  // Gives the names in the order they are stored, which is the reverse of the order in which the
  // update actions run.
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& unit : activing->UpdateActions()) names.push_back(unit.name);
    return names;
  }

  Ref<Activing> activing = Object::Create("Activing")->Add<Activing>();
  std::vector<std::string> ran;
};

// Adding "Global" again takes away its first place and puts it after "UiTools", so "first" is
// never recorded. Removing an unknown name changes nothing.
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
  // The last argument unties the action from its owner's life: it goes on running after the canvas
  // is gone, while "clear cache" is dropped.
  activing->AddFixedUpdateAction("kept", canvas, [&] { ++unowned; }, false);
  Wait(0.1);
  EXPECT_GT(owned, 0);
  canvas->Destroy();
  Frames(1);  // destruction completes when the frame ends
  const int before = owned;
  Wait(0.1);
  EXPECT_EQ(owned, before);
  // Equal counts show that the untied action missed no step that the ownerless one ran.
  EXPECT_EQ(unowned, free);
  ASSERT_EQ(activing->FixedUpdateActions().size(), 2u);
}

TEST_F(Clock, AnActionMayRemoveItselfAndOneAddedDuringTheWalkWaitsForTheNextFrame) {
  // Changes the list from inside its own walk, by a removal and an addition, and both must leave
  // that walk intact.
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

// One action that fails, at every frame, must not stop the others: the walk goes on past it, and its failure is logged.
TEST_F(Clock, AFailingActionIsLoggedAndTheOthersStillRun) {
  int pumped = 0;
  int stepped = 0;
  activing->AddUpdateAction("Global", {}, [&] { ++pumped; });
  // Added last, so it runs first in each frame; "Global" counts on only if the walk survives the
  // throw.
  activing->AddUpdateAction("UiTools", {}, [] { throw InvalidOperation("a label followed nothing"); });
  activing->AddFixedUpdateAction("UpdateCamerasFollow", {}, [&] { ++stepped; });
  activing->AddFixedUpdateAction("clear cache", {}, [] { throw InvalidOperation("an object was gone"); });
  Wait(0.1);
  EXPECT_GT(pumped, 2);
  EXPECT_GT(stepped, 2);
  // With both failing actions gone and the log taken, the quit action's failure is the single
  // entry expected below.
  activing->RemoveUpdateAction("UiTools");
  activing->RemoveFixedUpdateAction("clear cache");
  EXPECT_THAT(TakeLog(LogLevel::Unhandled),
              AllOf(Contains(HasSubstr("a label followed nothing")), Contains(HasSubstr("an object was gone"))));

  activing->AddQuitAction("MyAsync", [] { throw InvalidOperation("a task would not stop"); });
  activing->AddQuitAction("Save", [this] { ran.push_back("save"); });
  World::Current().Quit();
  EXPECT_THAT(ran, ElementsAre("save"));
  EXPECT_THAT(TakeLog(LogLevel::Unhandled), ElementsAre(HasSubstr("a task would not stop")));
  activing->GetObject().Destroy();
  Frames(1);
}

TEST_F(Clock, QuitActionsRunOnceEachWhenTheGameQuits) {
  activing->AddQuitAction("MyAsync", [this] { ran.push_back("old"); });
  activing->AddQuitAction("Save", [this] { ran.push_back("save"); });
  // Takes the place of the first "MyAsync", so "old" is never recorded. The empty function after
  // it must be passed over without stopping the others.
  activing->AddQuitAction("MyAsync", [this] { ran.push_back("stop tasks"); });
  activing->AddQuitAction("empty", {});
  World::Current().Quit();
  EXPECT_THAT(ran, ElementsAre("stop tasks", "save"));
  activing->GetObject().Destroy();
  Frames(1);
}

}  // namespace
}  // namespace zembrel::frame
