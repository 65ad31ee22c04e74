/*
 * Tests the shared pool that lets separate parts exchange values, messages and actions by name.
 * Values go in under a key and come out through typed reads; messages wait in a queue that is
 * worked off frame by frame; actions are called by their name. `CrossInvocation` builds on the
 * pool: it asks for functions the game side has registered there and falls back to defaults
 * without them. Refreshing `Global` empties the pool and the actions, so whatever is needed
 * afterwards must be registered again.
 */
#include "frame/global.h"

#include "frame/activing.h"
#include "frame/cross_invocation.h"
#include "frame/frame_const.h"
#include "services/roads/named_entries.h"
#include "support/engine/engine_test.h"
#include "support/scoped_static_call.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;

class GlobalPool : public test::EngineTest {
 protected:
  Ref<Activing> activing = Object::Create("Activing")->Add<Activing>();
  Global& global = Global::Its();
};

TEST_F(GlobalPool, KeysIgnoreCaseAndTypedReadsFallBackToTheirDefaults) {
  const Ref<Object> canvas = Object::Create("Canvas");
  global.ToPool("canvas", canvas);
  EXPECT_EQ(global.GameObjectFromPool("CANVAS"), canvas);
  EXPECT_TRUE(global.RemoveFromPool("Canvas"));
  EXPECT_FALSE(global.RemoveFromPool("canvas"));

  // The value is 2^32 + 7. Read as an int it keeps its low 32 bits, hence 7, while a float read
  // does not convert it and returns the default.
  global.ToPool("big", std::int64_t{0x1'0000'0007});
  global.ToPool("wide", 2.5);
  global.ToPool("text", std::string("seven"));
  struct Case {
    const char* key;
    int asInt;
    float asFloat;
    std::string asString;
    bool asBool;
  };
  // The default comes back both for a missing key and for a value of an unsuitable type. The
  // double 2.5 serves a float read but not an int read.
  for (const Case& c : {Case{"big", 7, -1, "-", false}, Case{"wide", -1, 2.5f, "-", false},
                        Case{"text", -1, -1, "seven", false}, Case{"missing", -1, -1, "-", false}}) {
    EXPECT_EQ(global.IntFromPool(c.key, -1), c.asInt) << c.key;
    EXPECT_EQ(global.FloatFromPool(c.key, -1), c.asFloat) << c.key;
    EXPECT_EQ(global.StringFromPool(c.key, "-"), c.asString) << c.key;
    EXPECT_EQ(global.BoolFromPool(c.key), c.asBool) << c.key;
  }
  EXPECT_FALSE(global.ProviderFromPool<bool>("missing"));
  // A provider read is stricter than the reads above: a missing key gives an empty function, a
  // value of another type throws.
  EXPECT_THROW(global.ProviderFromPool<bool>("text"), InvalidOperation);

  const Ref<Object> gone = Object::Create("Gone");
  global.ToPool("gone", gone);
  // The entry was not removed, yet after the object's destruction both reads give null.
  gone->Destroy();
  Frames(1);
  EXPECT_FALSE(global.GameObjectFromPool("gone"));
  EXPECT_FALSE(global.ComponentFromPool<Activing>("gone"));
}

// The queue keeps strict order. "score" is at its head without a handler, so "Level" behind it
// waits although its own handler exists, and three frames deliver nothing.
TEST_F(GlobalPool, AMessageWithoutHandlerHoldsBackTheQueueUntilOneIsAdded) {
  std::vector<int> delivered;
  global.AddTypeMessageToQueue("score", 1);
  global.AddTypeMessageToQueue("Level", 2);
  global.AddTypeMessageToQueue("SCORE", 3);
  global.AddHandlerForMessageType("level",
                                  [&](const std::any& value) { delivered.push_back(std::any_cast<int>(value)); });
  Frames(3);
  EXPECT_TRUE(delivered.empty());
  EXPECT_EQ(global.QueuedMessages(), 3);

  global.AddHandlerForMessageType("Score",
                                  [&](const std::any& value) { delivered.push_back(std::any_cast<int>(value)); });
  // One message is delivered per frame: 1 now, then 2 and 3 in the next two frames. Types match
  // whatever their case, so "SCORE" reaches the "Score" handler.
  Frames(1);
  EXPECT_THAT(delivered, ElementsAre(1));
  Frames(2);
  EXPECT_THAT(delivered, ElementsAre(1, 2, 3));

  global.AddTypeMessageToQueue("unheard", 4);
  // With `true` the head is taken off even though nobody handles it; otherwise it would block the
  // queue as above.
  global.ConsumeMessageQueueOneTime(true);
  EXPECT_EQ(global.QueuedMessages(), 0);
}

// A handler that fails has had its message: the queue goes on with the next, and the frame's other actions with it.
TEST_F(GlobalPool, AMessageWhoseHandlerFailsIsTakenOff) {
  int frames = 0;
  activing->AddUpdateAction("counter", {}, [&] { ++frames; });
  Singleton<Global>::RefreshOnNextUse();
  Global& refreshed = Global::Its();  // its action is walked before the counter from now on
  std::vector<int> delivered;
  refreshed.AddHandlerForMessageType("broken", [](const std::any&) { throw InvalidOperation("a broken handler"); });
  refreshed.AddHandlerForMessageType("score",
                                     [&](const std::any& value) { delivered.push_back(std::any_cast<int>(value)); });
  refreshed.AddTypeMessageToQueue("broken", 1);
  refreshed.AddTypeMessageToQueue("score", 2);
  // Counts from here on, leaving out frames before the messages were queued.
  frames = 0;
  Frames(3);
  EXPECT_THAT(delivered, ElementsAre(2));
  EXPECT_EQ(refreshed.QueuedMessages(), 0);
  // If the exception cut the frame's walk short, the counter behind it would miss that frame.
  EXPECT_GE(frames, 2);
  // Exactly one entry: the failed message is not tried again.
  EXPECT_THAT(TakeLog(LogLevel::Unhandled), ElementsAre(testing::HasSubstr("a broken handler")));
}

TEST_F(GlobalPool, ActionNamesAreExactAndTheLaterRegistrationWins) {
  std::vector<std::string> ran;
  global.RegisterGlobalAction("Refresh", [&] { ran.push_back("first"); });
  global.RegisterGlobalAction("Refresh", [&] { ran.push_back("second"); });
  // Unlike pool keys, action names are case-sensitive. A name that is not registered is ignored
  // without an exception.
  global.CallGlobalAction("refresh");
  global.CallGlobalAction("Refresh");
  EXPECT_THAT(ran, ElementsAre("second"));

  global.ToPool("Kept", true);
  Global::RefreshOnNextUse();
  Global::Its().CallGlobalAction("Refresh");
  // The refresh has dropped both the value and the action, so the read gives its default and the
  // call adds nothing to `ran`.
  EXPECT_FALSE(Global::Its().BoolFromPool("Kept"));
  EXPECT_THAT(ran, ElementsAre("second"));
}

TEST_F(GlobalPool, ObjectsRegisterThemselvesUnderTheirOwnOrAGivenName) {
  // "Board" gives no `registerName` and goes in under its object name, while "Tray" is found as
  // "Pieces".
  const Ref<Object> root = Build(
      R"(<Image name="Board"><frame.RegIntoPool/><Image name="Tray"><frame.RegIntoPool registerName="Pieces"/></Image></Image>)");
  EXPECT_EQ(global.GameObjectFromPool("board"), root);
  EXPECT_EQ(global.GameObjectFromPool("pieces"), root->Find("Tray"));
}

// Plays the game's part. The state is static because the registration is a plain static function
// without an object.
struct GameSide {
  static inline bool bgmON = true;
  static inline std::vector<std::string> pushed;

  static void RegCrossToFrame() {
    Global& global = Global::Its();
    // Functions are stored, not values: `bgmON` is read at the moment of asking, so a later change
    // is seen without registering again.
    global.ToPool(FrameConst::GlobalKey::bgmON, std::function<bool()>([] { return bgmON; }));
    global.ToPool(FrameConst::GlobalKey::volumeFactor, std::function<float()>([] { return 0.5f; }));
    global.ToPool(FrameConst::GlobalKey::PushUi_UseNotSelf,
                  CrossInvocation::PushUi([](const std::string& name, bool) { pushed.push_back(name); }));
  }
};

TEST_F(GlobalPool, TheCrossInvocationAsksWhatTheGameRegisteredByNameAndDoesNothingWithoutIt) {
  GameSide::pushed.clear();
  CrossInvocation& cross = CrossInvocation::Its();
  // With nothing registered, music counts as on and the volume factor is 1, while pushing and
  // popping panels do nothing.
  EXPECT_TRUE(cross.IsBgmON());
  EXPECT_EQ(cross.GetVolumeFactor(), 1);
  cross.PushUi_UseNotSelf("HomePanel", true);
  cross.PopUi_UseNotSelf(2);

  const test::ScopedStaticCall game("MyGame", "GameUtils", "RegCrossToFrame", &GameSide::RegCrossToFrame);
  // `cross` has already looked for the game side and found none. The refresh makes the next `Its`
  // look again, and `cross`, being the same object, gets the result too.
  CrossInvocation::RefreshOnNextUse();
  GameSide::bgmON = false;
  EXPECT_FALSE(CrossInvocation::Its().IsBgmON());
  // `GameSide` registers nothing for sound, so this answer is still the default.
  EXPECT_TRUE(cross.IsSoundON());
  EXPECT_EQ(cross.GetVolumeFactor(), 0.5f);
  cross.PushUi_UseNotSelf("HomePanel", true);
  EXPECT_THAT(GameSide::pushed, ElementsAre("HomePanel"));
}

}  // namespace
}  // namespace zembrel::frame
