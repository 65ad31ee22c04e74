/*
 * Checks that tasks, callbacks and shared instances end with their component, object or world, and
 * not sooner. `Screen` owns things that a task can wait on; the tests start its tasks with
 * `Forget`, destroy or switch off its object, run frames and then count how far the tasks got.
 * Resetting the fixture's `world` stands for the end of the run.
 */
#include "engine/async/observable_ops.h"
#include "support/world_test.h"

namespace zembrel {
namespace {

using Lifetimes = WorldTest;

class Screen : public Component {
 public:
  // Waits, saves without touching the object, then touches it.
  Task<> SaveAfter(Task<> wait, int* saves) {
    co_await wait;
    // The component's memory must still be there although its object is gone. The text is too long
    // for a string's inner buffer, so the write needs the heap as well.
    note += " and more than a small string can hold";
    ++*saves;
    // `GetObject` is expected to throw for a destroyed object, so the failure below is not
    // reached.
    GetObject().SetName("Saved");
    ADD_FAILURE() << "a destroyed object was usable";
  }

  Task<> Blink(int* blinks) {
    // The token is taken once, before the first wait. The count goes up after a wait, so a wait
    // that is cancelled is not counted.
    for (const CancellationToken token = RunningToken();; ++*blinks) co_await NextFrame(token);
  }

  std::string note;
  CompletionSource<> answered;
  Subject<> clicked;
  Property<int> coins;
};

TEST_F(Lifetimes, DestroyingAnObjectDuringAnyWaitLeavesNothingBehind) {
  Subject<> outside;
  struct Case {
    const char* name;
    std::function<Task<>(Screen&)> wait;
    bool finishes;
  };
  // `finishes` is true where the wait depends on nothing of the screen, so `SaveAfter` goes on
  // after the destruction. Where the token, source, event, property or reference is the screen's
  // own, the wait ends with it and `saves` stays 0.
  const Case cases[] = {
      {"delay", [](Screen&) { return Delay(0.1f); }, true},
      {"wait until", [](Screen&) { return WaitUntil([end = Time::Frame() + 3] { return Time::Frame() > end; }); },
       true},
      {"all", [](Screen&) { return WhenAll(Delay(0.05f), Delay(0.1f)); }, true},
      {"outside event", [&](Screen&) { return IgnoreResult(outside.Next()); }, true},
      {"own token", [](Screen& s) { return Delay(100, s.DestroyToken()); }, false},
      {"own source", [](Screen& s) { return s.answered.GetTask(); }, false},
      {"own source, renewed", [](Screen& s) { return (s.answered = CompletionSource<>()).GetTask(); }, false},
      {"own event", [](Screen& s) { return IgnoreResult(s.clicked.Next()); }, false},
      {"own property", [](Screen& s) { return IgnoreResult(Skip(s.coins, 1).Next()); }, false},
      {"timeout", [](Screen& s) { return Timeout(s.answered.GetTask(), 100); }, false},
      {"any", [](Screen& s) { return IgnoreResult(WhenAny(s.answered.GetTask(), s.clicked.Next())); }, false},
      {"test on a ref", [](Screen& s) { return WaitUntil([ref = Ref(s)] { return ref->note.size() > 9; }); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    int saves = 0;
    const Ref<Screen> screen = Object::Create("Screen")->Add<Screen>();
    const std::weak_ptr memory = screen->weak_from_this();
    screen->SaveAfter(c.wait(*screen), &saves).Forget();
    screen->GetObject().Destroy();
    RunFrames(10);
    // Ends the wait of the "outside event" case, whose task has held on through the ten frames.
    outside.Emit();
    EXPECT_EQ(saves, c.finishes ? 1 : 0);
    EXPECT_TRUE(memory.expired());
    EXPECT_EQ(LiveTaskCount(), 0);
    EXPECT_THROW((void)screen->note, ObjectDestroyed);
  }
}

TEST_F(Lifetimes, ACallbackMayDestroyItsOwnerAndEndsWithIt) {
  Subject<> outside;
  int calls = 0;
  const Ref<Screen> screen = Object::Create("Screen")->Add<Screen>();
  outside.Subscribe(screen.Get(), [&] { ++calls; });
  // Holds a raw pointer, because access through a `Ref` throws once the object is destroyed.
  screen->clicked.Subscribe(screen.Get(), [self = screen.Get()] {
    self->GetObject().DestroyNow();
    self->note = "the memory lasts until the frame ends";
  });
  screen->clicked.Subscribe(screen.Get(), [&] { ++calls; });
  screen->clicked.Emit();
  outside.Emit();
  EXPECT_EQ(calls, 0);
  EXPECT_FALSE(outside.HasSubscribers());
}

TEST_F(Lifetimes, ARoutineStopsWithItsObjectAndAnEndlessTaskWithTheWorld) {
  int stopped = 0;
  int endless = 0;
  const Ref<Screen> screen = Object::Create("Screen")->Add<Screen>();
  screen->Blink(&stopped).Forget();
  RunFrames(2);
  screen->GetObject().SetActive(false);
  screen->GetObject().SetActive(true);
  screen->SaveAfter(Delay(1e6f), &endless).Forget();
  RunFrames(5);
  // Two frames before the switch-off count; the five after it add nothing, as switching on again
  // does not revive the routine.
  EXPECT_EQ(stopped, 2);
  world.reset();
  EXPECT_EQ(endless, 0);
}

TEST_F(Lifetimes, ARoutineStopsWhenItsObjectIsSwitchedOffWhileBeingCreated) {
  struct ShyScreen : Screen {
    void OnCreate() override {
      Blink(&blinks).Forget();
      GetObject().SetActive(false);
    }
    int blinks = 0;
  };
  const Ref<ShyScreen> screen = Object::Create("Screen")->Add<ShyScreen>();
  RunFrames(3);
  EXPECT_EQ(screen->blinks, 0);
}

TEST_F(Lifetimes, ASharedInstanceOutlivesTheComponentWhoseConstructorFirstAskedForIt) {
  struct News {
    Subject<> published;
  };
  struct Reader : Component {
    // Runs inside the constructor, so `News` is first made while a `Reader` is being built, yet
    // must belong to the run.
    News& news = Shared<News>();
    CompletionSource<> read;
  };
  const Ref<Reader> reader = Object::Create("Reader")->Add<Reader>();
  const Task<> read = reader->read.GetTask();
  reader->GetObject().DestroyNow();
  EXPECT_THROW(read.Result(), ObjectDestroyed);

  const Task<Unit> heard = Shared<News>().published.Next();
  Shared<News>().published.Emit();
  EXPECT_NO_THROW(heard.Result());
}

}  // namespace
}  // namespace zembrel
