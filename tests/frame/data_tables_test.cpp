/*
 * Exercises JSON tables and configurations from the file on disk to the typed value a caller gets.
 * A test writes a text as shipped resource or as override in the data folder, sets the two
 * switches that let overrides count, clears the caches and then reads through `Levels` or
 * `TuningConfig`. Loaded values stay cached, so a changed text shows up only after the matching
 * cache is cleared. `Level::built`, `loads` and `uses` count the work done behind a read, and the
 * log tells whether a rejected text was reported.
 */
#include <fstream>

#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "frame/data_tables.h"
#include "frame/my_config.h"
#include "os/temp_folder.h"
#include "services/roads/start_scene.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;

// Counts the rows it builds.
class Level : public HostType<Level, DataEntity> {
 public:
  // Shared by every `Level` in the process and not reset here, so a test compares it with a value
  // taken beforehand, not with zero.
  static inline int built = 0;
  std::shared_ptr<Elm<int>> moves;
  std::shared_ptr<Elm<float>> gemProb;
  std::shared_ptr<Elm<std::string>> target;

  Level() { ++built; }

 protected:
  void DescribeElements(ElementFields& f) override {
    f.Add(ELEMENT(moves)).Add(ELEMENT(gemProb)).Add(ELEMENT(target));
    DataEntity::DescribeElements(f);
  }
  void AssignJTokenToEachElement(const std::string& elName, const Json& jToken, Element& element) override {
    DefaultAssignJTokenToElement(elName, jToken, element);
  }
  void AfterLoadFromJObj() override {}
};

class Levels : public Data<Levels, Level> {
 public:
  // Public so that a test can point the table at another file: `RelatedJsonName` returns whatever
  // it holds at the time.
  std::string name = "Levels";

 protected:
  std::string RelatedJsonName() const override { return name; }
};

// The initial values are what a configuration serves when no source can be read, so `lives == 3`
// in a test means defaults. Shipped and override texts use other numbers to keep the sources
// apart.
struct Tuning {
  int lives = 3;
  float pace = 1;
  std::string theme = "dusk";
  void FromJson(const Json& json) {
    ReadConfigMember(json, "lives", lives);
    ReadConfigMember(json, "pace", pace);
    ReadConfigMember(json, "theme", theme);
  }
};

class TuningConfig : public MyConfig<TuningConfig, Tuning> {
 public:
  // `loads` goes up when a configuration is loaded and `uses` on each `GetConfig`, including the
  // one that loads.
  int loads = 0;
  int uses = 0;

 protected:
  void WhenConfigLoaded(Tuning&) override { ++loads; }
  void WhenUseConfig(Tuning&) override { ++uses; }
};

class FrameData : public test::EngineTest {
 protected:
  // The resource table lists the shipped texts by folder.
  FrameData() {
    // `path` is the name the tests ask by, while `relaPath` is the folder under the mounted root,
    // which is where `Ship` writes.
    Write(shipped / "frame/TypesPathsNames.json", R"({"pathList": [
      {"path": "TextData", "relaPath": "frame/TextData", "fileNames": ["Levels.json", "Tuning.json"]},
      {"path": "TextData/ClassicLevels", "relaPath": "frame/TextData/ClassicLevels", "fileNames": ["level1.json"]}]})");
    Shared<Assets>().Mount(shipped.Path());
  }
  ~FrameData() override { Shared<Assets>().Unmount(shipped.Path()); }

  static void Write(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path) << text;
  }
  // `relative` starts below `frame`, so "TextData/Levels.json" lands in the folder the resource
  // table names. The folder is mounted again after the write, once the new text is in place.
  void Ship(const std::string& relative, const std::string& text) {
    Write(shipped / "frame" / relative, text);
    Shared<Assets>().Mount(shipped.Path());
  }
  // Nothing is mounted here: overrides are plain files under `Temp` in the data folder, and they
  // count only with both switches of `Debug` on.
  void Override(const std::string& relative, const std::string& text) { Write(DataPath() / "Temp" / relative, text); }
  static void Debug(bool streaming, bool debug) {
    Shared<roads::StartScene>().useStreaming = streaming;
    Shared<roads::StartScene>().useDebug = debug;
  }
  // Two caches lie between a changed file and a row: the one in `DataUtils` and the table's own.
  // `TuningConfig` is cleared separately by the tests that use it.
  static void ClearAll() {
    DataUtils::ClearCache();
    Levels::Its().ClearCache();
  }

  // The fixture's destructor body runs before its members are destroyed, so the folder is
  // unmounted while this object still exists.
  os::TempFolder shipped;
};

// The rows come from the "data" member if that is an object, otherwise from the root. In the last
// case "data" is an array, so it becomes a row id itself, next to "b". "Level_10" stands before
// "Level_2", so ids are not sorted by their number.
TEST_F(FrameData, RowsAreTheDataObjectsMembersInTheirOrder) {
  const struct {
    const char* text;
    std::vector<std::string> ids;
  } cases[] = {
      {R"({"data": {"Level_1": {}, "Level_2": {}}})", {"Level_1", "Level_2"}},
      {R"({"Level_1": {}, "Level_10": {}, "Level_2": {}})", {"Level_1", "Level_10", "Level_2"}},
      {R"({"data": [1, 2], "b": {}})", {"data", "b"}},
  };
  for (const auto& c : cases) {
    Ship("TextData/Levels.json", c.text);
    ClearAll();
    EXPECT_EQ(Levels::Its().FetchRangeId(0, 10), c.ids) << c.text;
  }
  // The table still holds the last case, whose ids are "data" and "b", so nothing matches.
  EXPECT_THAT(Levels::Its().FetchSomeId("Level_1"), ElementsAre());
  // A table without a file reads as empty: size zero and a null singleton, not an exception.
  Levels::Its().name = "Missing";
  EXPECT_EQ(Levels::Its().GetDataSize(), 0);
  EXPECT_EQ(Levels::Its().FetchSingleton(), nullptr);
}

TEST_F(FrameData, RowsAreBuiltOnceAndOnlyWhenAsked) {
  // The rows differ on purpose: "Level_10" has a fraction for an int column, "Level_2" carries its
  // own `Id`, and "Level_3" is a number instead of an object.
  Ship("TextData/Levels.json", R"({"data": {"Level_1": {"moves": 12, "gemProb": 0.5}, "Level_10": {"moves": 1.5},
                                            "Level_2": {"moves": 8, "Id": "renamed"}, "Level_3": 4}})");
  Levels& levels = Levels::Its();
  const int before = Level::built;
  // The text is matched as part of an id, so "Level_1" also finds "Level_10".
  EXPECT_THAT(levels.FetchSomeId("Level_1"), ElementsAre("Level_1", "Level_10"));
  // The arguments are a start index and a count, not two ends. From index 2, three ids are asked
  // for and the two that remain are returned; a start of 5 lies past the four rows, and a count of
  // 0 gives none.
  EXPECT_THAT(levels.FetchRangeId(2, 3), ElementsAre("Level_2", "Level_3"));
  EXPECT_TRUE(levels.FetchRangeId(5, 3).empty());
  EXPECT_TRUE(levels.FetchRangeId(0, 0).empty());
  // The condition accepts every row, yet one id comes back: the leading `true` stops the search at
  // the first match.
  EXPECT_THAT(levels.FetchIdsByCondition(true, [](const std::string&, const Json&) { return true; }),
              ElementsAre("Level_1"));
  // Ids and conditions are answered from the JSON alone, so no `Level` has been constructed up to
  // here.
  EXPECT_EQ(Level::built, before);

  const std::shared_ptr<Level> first = levels.FetchById("Level_1");
  EXPECT_EQ(first->moves->Val(), 12);
  EXPECT_EQ(first->gemProb->Val(), 0.5f);
  EXPECT_EQ(first->GetElementValByName<int>("moves", -1), 12);
  // 1.5 is not cut down to 1: a fraction does not fit the int element, which stays at 0.
  EXPECT_EQ(levels.FetchById("Level_10")->moves->Val(), 0);
  // A row is looked up by its key in the table, even where its `Id` element holds something else.
  EXPECT_EQ(levels.FetchById("Level_2")->Id->Val(), "renamed");
  // Access by index and by id share one cached object.
  EXPECT_EQ(levels.FetchByIdx(0), first);
  // Four ids but three rows, since "Level_3" is no object. Those three were already built by the
  // calls above, so the count stays at `before + 3`.
  EXPECT_EQ(levels.FetchSome().size(), 3u);
  EXPECT_EQ(Level::built, before + 3);

  ClearAll();
  // `first` still owns the old row, so its address cannot be reused and a different pointer proves
  // a rebuild.
  EXPECT_NE(Levels::Its().FetchById("Level_1"), first);
}

TEST_F(FrameData, ADebugOverrideWinsOnlyWithStreamingAndDebugOn) {
  Ship("TextData/Levels.json", R"({"data": {"L": {"moves": 1}}})");
  Override("TextData/Levels.json", R"({"data": {"L": {"moves": 2}}})");
  // `moves` tells the source: 2 is the override, 1 the shipped table.
  const struct {
    bool streaming, debug;
    int moves;
  } cases[] = {{true, true, 2}, {true, false, 1}, {false, true, 1}};
  for (const auto& c : cases) {
    Debug(c.streaming, c.debug);
    ClearAll();
    EXPECT_EQ(Levels::Its().FetchById("L")->moves->Val(), c.moves) << c.streaming << c.debug;
  }

  // An empty override, and a damaged one, which says so, give way to the shipped table. So does one that nests too
  // deeply for the rows to be read: its column would be copied level by level.
  Debug(true, true);
  // Well-formed JSON, 100000 arrays deep in a column that `Level` reads. Its `moves` of 2 would
  // show if the override were used after all.
  const std::string deep =
      R"({"data": {"L": {"moves": 2, "target": )" + std::string(100000, '[') + std::string(100000, ']') + "}}}";
  for (const std::string& text :
       {std::string(), std::string("not json"), std::string("[1, 2]"), std::string(R"({"data": {"L": )"), deep}) {
    Override("TextData/Levels.json", text);
    ClearAll();
    // Empties the log, so that the check below sees only the warnings of this fetch.
    TakeLog(LogLevel::Warning);
    EXPECT_EQ(Levels::Its().FetchById("L")->moves->Val(), 1) << text.substr(0, 40);
    EXPECT_EQ(TakeLog(LogLevel::Warning).empty(), text.empty()) << text.substr(0, 40);
  }
}

TEST_F(FrameData, AnOverrideNameCannotClimbOutOfItsFolder) {
  Debug(true, true);
  // The file exists and holds a row, so a size of 0 cannot come from its absence. From
  // `Temp/TextData`, "../../secret" would lead to exactly this path.
  Write(DataPath() / "secret.json", R"({"L": {"moves": 9}})");
  Levels::Its().name = "../../secret";
  EXPECT_EQ(Levels::Its().GetDataSize(), 0);
  EXPECT_EQ(DataFileText("../..", "secret.json"), std::nullopt);
  EXPECT_FALSE(TakeLog(LogLevel::Warning).empty());
}

TEST_F(FrameData, FreeStyleFoldersLeaveOutMetaAndManifestFiles) {
  Ship("TextData/ClassicLevels/level1.json", "shipped");
  for (const char* name : {"level3.json", "level3.json.meta", "manifest"})
    Override("TextData/ClassicLevels/" + std::string(name), "x");
  EXPECT_THAT(DataFileNamesUnder("TextData/ClassicLevels"), ElementsAre("level1.json"));
  Debug(true, true);
  // The override folder replaces the shipped listing instead of adding to it, so "level1.json" is
  // gone from the names. Reading goes file by file, which is why its text is still found below.
  EXPECT_THAT(DataFileNamesUnder("TextData/ClassicLevels"), ElementsAre("level3.json"));
  EXPECT_EQ(DataFileText("TextData/ClassicLevels", "level1.json"), "shipped");
  EXPECT_EQ(DataFileText("TextData/ClassicLevels", "level3.json"), "x");
}

// A number too large for the field that reads it cannot be read into it, and a text that nests too deeply cannot be
// walked: such a configuration is damaged, and the next source serves.
TEST_F(FrameData, AConfigurationThatCannotBeReadSafelyGivesWayToTheNextSource) {
  Debug(true, true);
  const std::string deep = R"({"lives": 6, "theme": )" + std::string(100000, '[') + std::string(100000, ']') + "}";
  // An int ends at 2147483647, so 3000000000 does not fit. -4294967291 cut to 32 bits would become
  // 5, which the second half would expose, as it expects 3. 1e300 is beyond a float.
  for (const std::string& text :
       {std::string(R"({"lives": 1e20})"), std::string(R"({"lives": -1e300})"), std::string(R"({"lives": 3000000000})"),
        std::string(R"({"lives": -4294967291})"), std::string(R"({"pace": 1e300})"), deep}) {
    // The previous round left a damaged shipped text here, so a good one is put back first.
    Ship("TextData/Tuning.json", R"({"lives": 5})");
    // An override of a configuration sits in `Configs`, a folder the shipped text does not have in
    // its path.
    Override("TextData/Configs/Tuning.json", text);
    TuningConfig::Its().ClearCache();
    EXPECT_EQ(TuningConfig::Its().GetConfig()->lives, 5) << text.substr(0, 40);
    EXPECT_FALSE(TakeLog(LogLevel::Warning).empty()) << text.substr(0, 40);

    // Now both sources are damaged, and the defaults remain.
    Ship("TextData/Tuning.json", text);
    TuningConfig::Its().ClearCache();
    EXPECT_EQ(TuningConfig::Its().GetConfig()->lives, 3) << text.substr(0, 40);
    EXPECT_FALSE(TakeLog(LogLevel::Warning).empty()) << text.substr(0, 40);
  }
}

// A text that is no JSON object: a damaged override is passed over without a word, while a damaged shipped text, which
// leaves only the defaults, says why.
TEST_F(FrameData, AShippedConfigurationThatIsNoObjectSaysSo) {
  Debug(true, true);
  for (const char* damaged : {"not json", "[1, 2]", R"({"lives": 6)"}) {
    Ship("TextData/Tuning.json", R"({"lives": 5})");
    Override("TextData/Configs/Tuning.json", damaged);
    TuningConfig::Its().ClearCache();
    EXPECT_EQ(TuningConfig::Its().GetConfig()->lives, 5) << damaged;
    EXPECT_THAT(TakeLog(LogLevel::Warning), testing::IsEmpty()) << damaged;

    Ship("TextData/Tuning.json", damaged);
    TuningConfig::Its().ClearCache();
    EXPECT_EQ(TuningConfig::Its().GetConfig()->lives, 3) << damaged;
    EXPECT_THAT(TakeLog(LogLevel::Warning), testing::Contains(testing::HasSubstr("\"Tuning\" cannot be read")))
        << damaged;
    // The line, Chinese for a configuration having been generated automatically, goes out as
    // information beside the warning, so the two levels are taken separately.
    EXPECT_THAT(TakeLog(LogLevel::Info), testing::Contains("自动生成了配置：Tuning")) << damaged;
  }
}

// Only the members that name a field are read, each as its field's type: a float too large for an int is kept by a
// float field and passed over where no field reads it.
TEST_F(FrameData, AConfigurationChecksANumberOnlyAgainstTheFieldThatReadsIt) {
  Debug(true, true);
  // 3.5e9 is too large for an int, but no field is called "note". The -1e300 sits inside "more",
  // which no field reads either.
  Ship("TextData/Tuning.json", R"({"lives": 4, "note": 3.5e9, "pace": 5e9, "more": {"deep": -1e300}})");
  TuningConfig::Its().ClearCache();
  EXPECT_EQ(TuningConfig::Its().GetConfig()->lives, 4);
  EXPECT_FLOAT_EQ(TuningConfig::Its().GetConfig()->pace, 5e9f);
  EXPECT_THAT(TakeLog(LogLevel::Warning), testing::IsEmpty());
}

TEST_F(FrameData, AConfigurationAlwaysExistsAndReloadsOnlyWhenCleared) {
  Debug(true, true);
  TuningConfig& config = TuningConfig::Its();
  EXPECT_EQ(config.GetConfig()->lives, 3);
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::Contains("自动生成了配置：Tuning"));
  TakeLog(LogLevel::Warning);

  Ship("TextData/Tuning.json", R"({"lives": 5, "unknown": 1})");
  // The defaults were cached by the first call, so the text shipped since then is not seen until
  // `ClearCache`.
  EXPECT_EQ(TuningConfig::Its().GetConfig()->lives, 3);
  config.ClearCache();
  EXPECT_EQ(TuningConfig::Its().GetConfig()->lives, 5);
  // A member the text leaves out keeps its default, and "unknown" is ignored.
  EXPECT_EQ(config.GetConfig()->theme, "dusk");

  Override("TextData/Configs/Tuning.json", R"({"lives": 7})");
  config.ClearCache();
  EXPECT_EQ(TuningConfig::Its().GetConfig()->lives, 7);
  Override("TextData/Configs/Tuning.json", "not json");
  config.ClearCache();
  EXPECT_EQ(TuningConfig::Its().GetConfig()->lives, 5);
  // The override is valid again, but with streaming off it is passed over.
  Debug(false, true);
  Override("TextData/Configs/Tuning.json", R"({"lives": 7})");
  config.ClearCache();
  EXPECT_EQ(TuningConfig::Its().GetConfig()->lives, 5);
  // One load at the start and one after each of the four clears make 5. `GetConfig` was called 7
  // times.
  EXPECT_EQ(config.loads, 5);
  EXPECT_EQ(config.uses, 7);
}

}  // namespace
}  // namespace zembrel::frame
