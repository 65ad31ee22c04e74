/*
 * Covers how the frame finds, loads and reuses its resources. A TypesPathsNames table turns a type
 * or path and a name into a load path, ResLoader loads through the table in use, and GOPool keeps
 * objects that were put back until they are taken again or drained. Loading tests that need their
 * own table install it with Use before they ask the loader. The pool tests read the messages that
 * the Pooled component logs, and count fixed steps because the pool drains by steps and not by
 * seconds.
 */
#include <fstream>

#include "engine/assets/assets.h"
#include "engine/async/scheduler.h"
#include "engine/core/finally.h"
#include "engine/scene/templates.h"
#include "frame/activing.h"
#include "frame/res_loader.h"
#include "os/temp_folder.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;

// The number before the slash in a refer name is an index into relaPaths, counted from 0:
// "1/click.ogg" lies in Assets/GameRes/Ogg and "2/bgm1.mp3" in music. Sound stands in both lists,
// and tap.wav too, so that the test can tell which entry wins.
constexpr std::string_view kTable = R"({
  "typeList": [
    {"type": "Sound", "relaPaths": ["Assets/GameRes/Sound", "Assets/GameRes/Ogg"],
     "referNames": ["0/click.wav", "1/click.ogg"],
     "logicList": [{"logicName": "tap", "extra": "0.5,1.2", "filePath": "sound/tap.wav", "fileName": "tap.wav"}]},
    {"type": "Bgm", "relaPaths": ["a", "b", "music"], "referNames": ["2/bgm1.mp3"]}
  ],
  "pathList": [
    {"path": "Sound", "relaPath": "elsewhere", "fileNames": ["tap.wav", "bell.wav"]},
    {"path": "Effects", "relaPath": "fx", "fileNames": ["Spark.xml", "Glow.xml"]}
  ]
})";

TEST(ResourceTable, LaterEntriesAndTypeUnitsWinAndNamesWithoutADotMatchAnyEnding) {
  const TypesPathsNames table = TypesPathsNames::FromJson(kTable);
  struct Case {
    const char* typeOrPath;
    const char* name;
    std::optional<std::string> loadPath;
  };
  for (const Case& c : {
           Case{"Sound", "tap", "sound/tap.wav"},                         // the logic name before the path unit's file
           Case{"Sound", "click.wav", "Assets/GameRes/Sound/click.wav"},  // a whole file name
           Case{"Sound", "click", "Assets/GameRes/Ogg/click.ogg"},        // either ending; the later entry
           Case{"Sound", "bell", "elsewhere/bell.wav"},                   // only the path unit lists it
           Case{"Bgm", "bgm1", "music/bgm1.mp3"},                         // the third folder
           Case{"Sound", "Tap", std::nullopt},                            // names are compared exactly
           Case{"Music", "bgm1", std::nullopt},
       }) {
    EXPECT_EQ(table.GetLoadPathByTypeOrPathAndName(c.typeOrPath, c.name), c.loadPath) << c.typeOrPath << " " << c.name;
  }
  // Without endings, click.wav and click.ogg give the same name twice: duplicates are kept. The
  // files of the path unit called Sound are not added, since the type unit answers first.
  EXPECT_THAT(table.GetFileNamesByTypeOrPath("Sound", false), ElementsAre("click", "click"));
  EXPECT_THAT(table.GetFileNamesByTypeOrPath("Effects", true), ElementsAre("Spark.xml", "Glow.xml"));
  EXPECT_EQ(table.GetExtraByTypeOrPathAndName("Sound", "tap"), "0.5,1.2");
  // The name bell is found only through the path unit, and the table gives no extra text for it
  // there.
  EXPECT_EQ(table.GetExtraByTypeOrPathAndName("Sound", "bell"), std::nullopt);
  EXPECT_THAT(table.GetLogicNamesByType("Sound"), ElementsAre("tap"));
}

using ResourceLoads = test::EngineTest;

TEST_F(ResourceLoads, ATemplateIsForgottenByTheObjectThatItsLoadGave) {
  TypesPathsNames::Use(TypesPathsNames::FromJson(
      R"({"pathList": [{"path": "Kit", "relaPath": "kit", "fileNames": ["SmallButton.xml", "Window.xml"]}]})"));
  ResLoader& loader = ResLoader::Its();
  const Prefab button = loader.GetPrefab("Kit", "SmallButton");
  const Prefab window = loader.GetPrefab("Kit", "Window");
  ASSERT_TRUE(button && window);
  EXPECT_TRUE(loader.IsLoaded("kit/SmallButton.xml"));

  // Only the prefab is passed, so the loader has to know which file that object came from. The
  // other template of the same path must stay loaded.
  loader.Unload(button);
  EXPECT_FALSE(loader.IsLoaded("kit/SmallButton.xml"));
  EXPECT_TRUE(loader.IsLoaded("kit/Window.xml"));
  loader.Unload(button);  // a second time, and an instance that no load gave, are passed over
  loader.Unload(Prefab{Object::Create("Loose")});
  EXPECT_TRUE(loader.IsLoaded("kit/Window.xml"));
}

TEST_F(ResourceLoads, ATextIsReadThroughTheTableAndAnAsynchronousLoadAnswersAfterAFixedStep) {
  TypesPathsNames::Use(TypesPathsNames::FromJson(R"({"typeList": [{"type": "TextData",
      "logicList": [{"logicName": "pool", "extra": "shared", "filePath": "Assets/GameRes/data/FallbackPool.json"}]}],
      "pathList": [{"path": "Data", "relaPath": "data", "fileNames": ["RtlRange.json", "Missing.json"]}]})"));
  ResLoader& loader = ResLoader::Its();
  EXPECT_TRUE(loader.Get<std::string>("Data", "RtlRange"));
  // IsLoaded takes the load path, folder and ending included, and not the name that was asked for.
  EXPECT_TRUE(loader.IsLoaded("data/RtlRange.json"));
  EXPECT_FALSE(loader.Get<std::string>("Data", "Missing"));  // listed, but no such file
  EXPECT_FALSE(loader.Get<std::string>("Data", "Unlisted"));
  loader.Unload("Data", "RtlRange");
  EXPECT_FALSE(loader.IsLoaded("data/RtlRange.json"));

  std::vector<std::string> heard;
  loader.GetAsync<std::string>(
      "TextData", "pool", [&](float progress, std::optional<std::string> text, std::optional<std::string> extra) {
        heard.push_back(fmt::format("{} {} {}", progress, text.has_value(), extra.value_or("-")));
      });
  // The callback must not run inside GetAsync itself, so nothing has been heard yet.
  EXPECT_TRUE(heard.empty());
  Wait(0.1);
  // One call in all, with the progress at 1, the text present and the extra text taken from the
  // table's logic entry.
  EXPECT_THAT(heard, ElementsAre("1 true shared"));
  EXPECT_THAT(loader.GetResNamesByTypeOrPath("Data"), ElementsAre("RtlRange.json", "Missing.json"));
  // With an empty table in use, the list of names can come only from what the loader remembered of
  // the question before.
  TypesPathsNames::Use({});
  EXPECT_THAT(loader.GetResNamesByTypeOrPath("Data"), ElementsAre("RtlRange.json", "Missing.json"));  // kept
}

// An update may bring its own table in a bundle mounted over the assets. One that cannot be read gives way to the
// table that the game ships, so the frame still finds its resources.
TEST_F(ResourceLoads, ATableThatAnUpdateBringsDamagedGivesWayToTheShippedOne) {
  // Read before the bundle is mounted, so this is the game's own table to compare with.
  const TypesPathsNames shipped = TypesPathsNames::FromJson(Shared<Assets>().ReadText("frame/TypesPathsNames.json"));
  ASSERT_FALSE(shipped.GetLogicNamesByType("Sound").empty());
  const os::TempFolder bundle;
  std::filesystem::create_directories(bundle / "frame");
  // The JSON breaks off inside a list. The stream is a temporary, so the file is written and
  // closed before the bundle is mounted.
  std::ofstream(bundle / "frame/TypesPathsNames.json") << R"({"typeList": [{"type": "Sound", "logicList": [)";
  Shared<Assets>().Mount(bundle.Path());
  // Runs even if an ASSERT leaves the test early. It is declared after the folder and so is
  // destroyed first: the bundle is unmounted before its files go.
  const Finally unmount([&] { Shared<Assets>().Unmount(bundle.Path()); });

  const TypesPathsNames* table = TypesPathsNames::Singleton();
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->GetLogicNamesByType("Sound"), shipped.GetLogicNamesByType("Sound"));
  EXPECT_EQ(table->GetFileNamesByTypeOrPath("UiGroup", true), shipped.GetFileNamesByTypeOrPath("UiGroup", true));
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(testing::HasSubstr("keeps the table that the game ships")));
}

// Writes down the life-cycle messages its object receives.
class Pooled : public MyCachedMono {
 public:
  // Registers the methods under the names by which messages reach the component, so
  // "RefreshOnNextUse" arrives at Rearmed and "Dispose" at Disposed.
  static void Describe(Fields<Pooled>& f) {
    f.Base<MyCachedMono>().Method("RefreshOnNextUse", &Pooled::Rearmed).Method("Dispose", &Pooled::Disposed);
  }
  // One log for all copies, in the order of the calls. The fixture clears it before each test.
  static inline std::vector<std::string> heard;

 protected:
  void Init() override { heard.push_back("Init"); }
  void Refresh() override { heard.push_back("Refresh"); }

 private:
  void Rearmed() {
    heard.push_back("RefreshOnNextUse");
    // Rearmed stands in for the base's method under that name, so it has to pass the call on, or
    // the next use would bring no Refresh.
    RefreshOnNextUse();
  }
  void Disposed() { heard.push_back("Dispose"); }
};
ZEMBREL_COMPONENT(Pooled);

class ObjectPool : public test::EngineTest {
 protected:
  ObjectPool() { Pooled::heard.clear(); }
  static Prefab Template() {
    Shared<Templates>().AddText("Spark", "<Image><Pooled/></Image>");
    return Prefab{Shared<Templates>().Prototype("Spark")};
  }
  // Counts from zero on each call, so a caller passes how many further steps it wants and not a
  // total.
  void FixedSteps(int count) {
    int steps = 0;
    const Subscription counter = Scheduler::Current().On(Phase::FixedStep, [&] { ++steps; });
    RunUntil([&] { return steps >= count; });
  }

  Ref<Activing> activing = Object::Create("Activing")->Add<Activing>();
  GOPool& pool = GOPool::Its();
  Prefab spark = Template();
  Ref<Object> layer = Object::Create("Layer");
};

TEST_F(ObjectPool, ATakenCopyIsNewAndInitialisedOrPooledAndRefreshed) {
  const Ref<Object> made = pool.Take(spark, layer);
  EXPECT_EQ(made->Name(), "Spark");
  EXPECT_EQ(made->Parent(), layer);
  EXPECT_THAT(Pooled::heard, ElementsAre("Init", "Refresh"));

  pool.Put(made);
  EXPECT_FALSE(made->IsActive());
  // An object put back is switched off and moved under the pool's own parent, away from the layer
  // it was used on.
  EXPECT_EQ(made->Parent(), pool.CacheParent());
  Pooled::heard.clear();
  std::vector<std::string> seenBefore;
  // The callback copies the log as it stands, which shows its place: after the object is told to
  // refresh again and before Refresh runs. Init does not come a second time.
  const Ref<Object> again = pool.Take(spark, layer, [&](Ref<Object>) { seenBefore = Pooled::heard; });
  EXPECT_EQ(again, made);
  EXPECT_TRUE(again->IsActive());
  EXPECT_THAT(seenBefore, ElementsAre("RefreshOnNextUse"));
  EXPECT_THAT(Pooled::heard, ElementsAre("RefreshOnNextUse", "Refresh"));
  EXPECT_EQ(pool.Count("Spark"), 0);
}

TEST_F(ObjectPool, OneWaitingObjectIsDrainedEvery201FixedStepsTheLongestWaitingFirst) {
  std::vector<Ref<Object>> copies;
  for (int i = 0; i < 3; ++i) copies.push_back(pool.Take(spark, layer));
  for (const Ref<Object>& copy : copies) pool.Put(copy);

  struct Case {
    int steps;  // since the objects were put back
    int waiting;
  };
  // The steps already run. The cases give totals, so the loop runs 200, 1, 200 and 1 steps, and
  // the count falls at 201 and again at 402, by one each time.
  int done = 0;
  for (const Case& c : {Case{200, 3}, Case{201, 2}, Case{401, 2}, Case{402, 1}}) {
    FixedSteps(c.steps - done);
    done = c.steps;
    EXPECT_EQ(pool.Count("Spark"), c.waiting) << c.steps << " steps";
  }
  // A Ref to a destroyed object tests as false. The copies were put back in order, so the first
  // two are gone and the third still waits.
  EXPECT_FALSE(copies[0]);
  EXPECT_FALSE(copies[1]);
  EXPECT_TRUE(copies[2]);
}

TEST_F(ObjectPool, ATakeRightAfterADrainNeverHandsOutTheDrainedObject) {
  const Ref<Object> only = pool.Take(spark, layer);
  pool.Put(only);
  Ref<Object> taken;
  // Looks in each frame for the short time in which the drained object has lost its parent but is
  // not yet destroyed. Testing `taken` first makes it take only once, and keeps it from reading
  // `only` after that object is gone.
  const Subscription takeAfterDrain = Scheduler::Current().On(Phase::Update, [&] {
    if (!taken && !only->Parent()) taken = pool.Take(spark, layer);  // the drain detached it this frame
  });
  FixedSteps(GOPool::kStepsPerDrain);
  // Fails if that moment was never met, in which case the comparison below would show nothing.
  ASSERT_TRUE(taken);
  EXPECT_NE(taken, only);
  // One more frame lets the destruction finish: the drained object goes, and the copy that was
  // handed out stays.
  Frames(1);
  EXPECT_TRUE(taken);
  EXPECT_FALSE(only);
}

// The pool holds a set of objects by name: one put back twice (a second tap on a close, say) waits once, and is never
// handed out twice.
TEST_F(ObjectPool, AnObjectPutBackTwiceIsTakenOnce) {
  const Ref<Object> made = pool.Take(spark, layer);
  pool.Put(made);
  pool.Put(made);
  EXPECT_EQ(pool.Count("Spark"), 1);
  const Ref<Object> first = pool.Take(spark, layer);
  // The only waiting object is already out, so this take has to make a new one.
  const Ref<Object> second = pool.Take(spark, layer);
  EXPECT_EQ(first, made);
  EXPECT_NE(second, made);
}

}  // namespace
}  // namespace zembrel::frame
