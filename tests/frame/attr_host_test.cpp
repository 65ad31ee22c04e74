#include <algorithm>

#include <nlohmann/json.hpp>

#include "boot/utils/aot_registry.h"
#include "frame/attr_host.h"
#include "frame/global.h"
#include "services/roads/start_scene.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;

TEST(FrameElements, TypedWritesAndReadsMatchTypesExactly) {
  Elm<int> count;
  count.Set<int>(4);
  count.Set<float>(5.5f);
  count.Set<std::int64_t>(6);
  EXPECT_EQ(count.Val(), 4);
  EXPECT_EQ(count.Get<float>(-1.0f), -1.0f);
  count.SetNull<std::string>();
  EXPECT_EQ(count.Val(), 0);
  count.SetIfNull<int>(9);
  EXPECT_EQ(count.Val(), 0);

  Elm<std::string> name;
  EXPECT_TRUE(name.IsNull());
  EXPECT_EQ(name.Get<std::string>("fallback"), "fallback");
  EXPECT_EQ(name.ToString(), "[ null ]");
  name.SetIfNull<std::string>("Ann");
  EXPECT_EQ(name.Get<std::string>("fallback"), "Ann");
  name.SetDefault(std::nullopt);
  name.Reset();
  EXPECT_TRUE(name.IsNull());
}

TEST(FrameElements, ResetsFollowTheirKindsDefault) {
  Elm<float> weight;
  weight.SetDefault(2.5f);
  weight.SetVal(7);
  std::shared_ptr<Element> copy = weight.GetCopied();
  weight.Reset();
  EXPECT_EQ(weight.Val(), 2.5f);
  EXPECT_EQ(copy->Get<float>(), 7);
  copy->Reset();
  EXPECT_EQ(copy->Get<float>(), 2.5f);

  Elm_<int> provided;
  provided.SetVal(3);
  provided.Reset();
  EXPECT_EQ(provided.Val(), 3);
  int asked = 0;
  provided.SetDefultProvider([&] { return ++asked * 10; });
  provided.Reset();
  provided.Reset();
  EXPECT_EQ(provided.Val(), 20);
}

TEST(FrameElements, ComputedElementsRunTheirGetterOnTheFallback) {
  Elm_Compute<int> doubled;
  EXPECT_TRUE(doubled.IsNull());
  EXPECT_EQ(doubled.Get<int>(5), 5);
  doubled.UseGetter([](int in) { return in * 2; });
  EXPECT_FALSE(doubled.IsNull());
  EXPECT_EQ(doubled.Get<int>(5), 10);
  doubled.Set<int>(3);
  EXPECT_EQ(doubled.Get<int>(1), 2);

  Elm_Compute<std::string> title;
  EXPECT_EQ(title.ToString(), "[ null ]");
  title.UseGetter([](const std::optional<std::string>&) { return std::optional<std::string>(); });
  EXPECT_EQ(title.ToString(), "[ result null ]");

  std::vector<int> written;
  Elm_Custom<int> custom;
  custom.UseGetter([](int in) { return in; });
  custom.UseSetter([&](int value) { written.push_back(value); });
  custom.Set<int>(4);
  custom.Set<float>(1.5f);
  custom.SetNull<std::string>();
  EXPECT_THAT(written, ElementsAre(4, 0));
}

// A row of a table as the older build defines one, with an element left empty by the constructor.
class Pawn : public HostType<Pawn> {
 public:
  std::shared_ptr<Elm<int>> weight = std::make_shared<Elm<int>>();
  std::shared_ptr<Elm<float>> speed = std::make_shared<Elm<float>>();
  std::shared_ptr<Elm<std::string>> kind;
  std::shared_ptr<Elm_Compute<std::string>> label;
  int initAttrRuns = 0;

 protected:
  void DescribeElements(ElementFields& f) override {
    f.Add(ELEMENT(weight)).Add(ELEMENT(speed)).Add(ELEMENT(kind)).Add(ELEMENT(label));
  }
  void SetMetadata() override {
    weight->SetDefault(1);
    label->UseGetter([this](const std::optional<std::string>&) { return kind->Val(); });
  }
  void InitAttr() override { ++initAttrRuns; }
  void AfterAttrInited() override {}
};

TEST(FrameAttrHosts, JsonFillsOnlyElementsOfTheNumbersOwnKind) {
  const struct {
    const char* json;
    int weight;
    float speed;
  } cases[] = {
      {R"({"weight": 3, "speed": 3})", 3, 0},
      {R"({"weight": 3.0, "speed": 3.0})", 1, 3},
      {R"({"weight": 1.5, "speed": 1e1})", 1, 10},
      {R"({"weight": 7000000000, "speed": "fast"})", 1, 0},
      // A float beyond a float's range is no float: it is left out rather than made infinite.
      {R"({"weight": 3, "speed": 1e300})", 3, 0},
      {R"({"speed": -1e39})", 1, 0},
      {R"({"speed": 3.4e38})", 1, 3.4e38f},
      {R"({"other": 5})", 1, 0},
  };
  for (const auto& c : cases) {
    Pawn pawn;
    pawn.TryInit();
    pawn.LoadFromJObject(Json::parse(c.json));
    EXPECT_EQ(pawn.weight->Val(), c.weight) << c.json;
    EXPECT_EQ(pawn.speed->Val(), c.speed) << c.json;
    EXPECT_EQ(pawn.GetElementValByName<float>("weight", -1.0f), 0) << c.json;
    EXPECT_EQ(pawn.GetElementValByName<float>("missing", -1.0f), -1) << c.json;
  }
}

TEST(FrameAttrHosts, TheTableFollowsTheFieldsAndKeepsTheirObjects) {
  Pawn pawn;
  const std::shared_ptr<Elm<int>> weight = pawn.weight;
  pawn.TryInit();
  EXPECT_EQ(pawn.weight, weight);
  ASSERT_TRUE(pawn.kind);
  EXPECT_THAT(pawn.GetContainedElementNames(), ElementsAre("weight", "speed", "kind", "label"));
  EXPECT_EQ(pawn.weight->Val(), 1);

  pawn.AddElement("weight", std::make_shared<Elm<int>>());
  EXPECT_EQ(pawn.weight, weight);
  pawn.RemoveElement("speed");
  EXPECT_EQ(pawn.speed, nullptr);
  pawn.AddElement("speed", std::make_shared<Elm<float>>());
  ASSERT_TRUE(pawn.speed);
  EXPECT_THAT(pawn.GetContainedElementNames(), ElementsAre("weight", "kind", "label", "speed"));
}

using FrameAttrHostsShown = test::EngineTest;

// The debug print of a host: one info line of each element's name and value in the table's order, only in debug mode.
TEST_F(FrameAttrHostsShown, TheElementsShowAsOneLineOfNamesAndValuesOnlyInDebugMode) {
  Pawn pawn;
  pawn.TryInit();
  pawn.kind->Set(std::string("rook"));
  Shared<roads::StartScene>().useDebug = true;
  TakeLog(LogLevel::Info);
  pawn.ShowElements();
  EXPECT_THAT(TakeLog(LogLevel::Info),
              ElementsAre("{\nweight : 1   \nspeed : " + pawn.speed->ToString() +
                          "   \nkind : rook   \nlabel : " + pawn.label->ToString() + "   \n\n}"));
  Shared<roads::StartScene>().useDebug = false;
  pawn.ShowElements();
  EXPECT_THAT(TakeLog(LogLevel::Info), testing::IsEmpty());
}

TEST(FrameAttrHosts, ShallowCopiesShareElementsAndDeepOnesDoNot) {
  Pawn pawn;
  pawn.TryInit();
  const auto shallow = std::static_pointer_cast<Pawn>(pawn.GetCopied());
  const auto deep = std::static_pointer_cast<Pawn>(pawn.GetCopied(true));
  shallow->weight->SetVal(5);
  EXPECT_EQ(pawn.weight->Val(), 5);
  deep->weight->SetVal(6);
  EXPECT_EQ(pawn.weight->Val(), 5);

  Pawn other;
  other.TryInit();
  other.kind->SetVal("rook");
  pawn.CopyValuesFrom(other);
  EXPECT_EQ(pawn.kind->Val(), "rook");
  EXPECT_NE(pawn.kind, other.kind);

  // An element of the same name but of another kind is not taken.
  auto provided = std::make_shared<Elm_<std::string>>();
  provided->SetVal("queen");
  other.ReplaceElement("kind", provided);
  pawn.CopyValuesFrom(other);
  EXPECT_EQ(pawn.GetElementByName("kind"), pawn.kind);
  EXPECT_EQ(pawn.kind->Val(), "rook");
}

// A computed element's getter closes over the host whose metadata gave it; a copy that carries the element, or its
// copy, reads through it after the source itself is gone.
TEST(FrameAttrHosts, CopiesOfComputedElementsOutliveTheirSource) {
  const auto source = [] {
    auto pawn = std::make_shared<Pawn>();
    pawn->TryInit();
    pawn->kind->SetVal("rook");
    return pawn;
  };
  const struct {
    const char* form;
    std::function<std::shared_ptr<Pawn>(Pawn&)> copy;
  } forms[] = {
      {"shallow", [](Pawn& pawn) { return std::static_pointer_cast<Pawn>(pawn.GetCopied()); }},
      {"deep", [](Pawn& pawn) { return std::static_pointer_cast<Pawn>(pawn.GetCopied(true)); }},
      // Without a field for each element, the copy's own metadata cannot take over.
      {"by fields, one removed",
       [](Pawn& pawn) {
         pawn.RemoveElement("speed");
         return DeepCopyByReflection(pawn);
       }},
  };
  for (const auto& form : forms) {
    auto pawn = source();
    const std::shared_ptr<Pawn> copy = form.copy(*pawn);
    pawn.reset();
    EXPECT_EQ(copy->label->Get<std::string>(), "rook") << form.form;
  }
  Pawn taker;
  taker.TryInit();
  {
    const auto pawn = source();
    taker.CopyValuesFrom(*pawn);
  }
  EXPECT_EQ(taker.label->Get<std::string>(), "rook");

  // The metadata of a copy by fields gives functions only to its fields: an element outside them keeps the getter of
  // the host it was taken from.
  std::shared_ptr<Pawn> byFields;
  {
    const auto pawn = source();
    auto title = std::make_shared<Elm_Compute<std::string>>();
    title->UseGetter([host = pawn.get()](const std::optional<std::string>&) { return host->kind->Val(); });
    pawn->AddElement("title", title);
    const auto holder = std::make_shared<Pawn>();
    holder->TryInit();
    holder->AddElement("title", std::make_shared<Elm_Compute<std::string>>());
    holder->CopyValuesFrom(*pawn);
    byFields = DeepCopyByReflection(*holder);
  }
  EXPECT_EQ(byFields->GetElementByName("title")->Get<std::string>(), "rook");
}

// A host holds only the hosts whose functions its elements still carry, and never itself through another: once the
// host kept here goes, every host made along the way is freed.
TEST(FrameAttrHosts, CopiesHoldOnlyTheHostsWhoseFunctionsTheyStillCarry) {
  using Make = std::function<std::shared_ptr<Pawn>(const char* kind)>;
  const struct {
    const char* form;
    std::function<std::shared_ptr<Pawn>(const Make&)> kept;
    const char* label;
    // The hosts made that live on while the kept one does, itself among them.
    int alive;
  } cases[] = {
      // The restored elements carry the host's own functions.
      {"restored from its own snapshot",
       [](const Make& make) {
         const auto pawn = make("rook");
         const auto snapshot = std::static_pointer_cast<Pawn>(pawn->GetCopied(true));
         pawn->kind->SetVal("queen");
         pawn->CopyValuesFrom(*snapshot);
         return pawn;
       },
       "rook", 1},
      // The second host takes back the functions it gave.
      {"copied from each other",
       [](const Make& make) {
         const auto pawn = make("rook");
         const auto other = make("queen");
         pawn->CopyValuesFrom(*other);
         other->CopyValuesFrom(*pawn);
         return pawn;
       },
       "queen", 2},
      // Each source's elements are replaced by the next one's.
      {"taking from one host after another",
       [](const Make& make) {
         const auto pawn = make("rook");
         for (const char* kind : {"queen", "king", "bishop"}) pawn->CopyValuesFrom(*make(kind));
         return pawn;
       },
       "bishop", 2},
  };
  for (const auto& c : cases) {
    std::vector<std::weak_ptr<Pawn>> made;
    const Make make = [&](const char* kind) {
      auto pawn = std::make_shared<Pawn>();
      pawn->TryInit();
      pawn->kind->SetVal(kind);
      made.push_back(pawn);
      return pawn;
    };
    {
      const std::shared_ptr<Pawn> kept = c.kept(make);
      EXPECT_EQ(kept->label->Get<std::string>(), c.label) << c.form;
      EXPECT_EQ(std::ranges::count_if(made, [](const auto& host) { return !host.expired(); }), c.alive) << c.form;
    }
    EXPECT_TRUE(std::ranges::all_of(made, [](const auto& host) { return host.expired(); })) << c.form;
  }
}

TEST(FrameAttrHosts, ASaveLeavesComputedElementsOutAndALoadKeepsItsValuesUntilInitialised) {
  Pawn pawn;
  pawn.TryInit();
  pawn.weight->SetVal(4);
  pawn.kind->SetVal("rook");
  const std::string saved = pawn.SaveToString();
  EXPECT_EQ(saved, R"({"weight":{"Val":4,"value":1},"speed":{"Val":0.0,"value":0.0},)"
                   R"("kind":{"Val":"rook","value":null},"label":null})");

  const auto loaded = AttrHost::LoadFromString<Pawn>(saved);
  EXPECT_EQ(loaded->weight->Val(), 4);
  EXPECT_EQ(loaded->label->Get<std::string>(), "rook");
  loaded->TryInit();
  EXPECT_EQ(loaded->weight->Val(), 1);
}

TEST(FrameAttrHosts, TheBootUtilitiesWriteAHostAsJsonAndReadItBackOrGiveTheDefault) {
  Pawn pawn;
  pawn.TryInit();
  pawn.weight->SetVal(7);
  pawn.speed->SetVal(2.5f);
  pawn.kind->SetVal("rook");
  const std::string json = boot::AOTUtils::GetJsonFromObject(pawn);
  EXPECT_EQ(json, pawn.SaveToString());
  const auto fallback = std::make_shared<Pawn>();
  const auto read = boot::AOTUtils::GetObjectFromJson(json, fallback);
  ASSERT_NE(read, fallback);
  EXPECT_EQ(read->weight->Val(), 7);
  EXPECT_EQ(read->speed->Val(), 2.5f);
  EXPECT_EQ(read->kind->Val(), "rook");

  for (const char* unreadable : {"", "{", "null", "[1, 2]", "\"rook\"", "{\"weight\": 7} trailing"}) {
    EXPECT_EQ(boot::AOTUtils::GetObjectFromJson(unreadable, fallback), fallback) << unreadable;
  }
  // An object of other members is still an object: its elements keep their defaults.
  EXPECT_EQ(boot::AOTUtils::GetObjectFromJson(R"({"other": 1})", fallback)->weight->Val(), 0);
}

// One element of each kind, over the types that hosts hold.
class Specimen : public HostType<Specimen> {
 public:
  std::shared_ptr<Elm<int>> count;
  std::shared_ptr<Elm<float>> speed;
  std::shared_ptr<Elm<std::int64_t>> since;
  std::shared_ptr<Elm<bool>> flag;
  std::shared_ptr<Elm<std::string>> name;
  std::shared_ptr<Elm<std::string>> none;
  std::shared_ptr<Elm_<std::shared_ptr<std::vector<int>>>> completes;
  std::shared_ptr<Elm_<Json>> raw;
  std::shared_ptr<Elm_Compute<std::string>> title;
  std::shared_ptr<Elm_Custom<int>> stored;
  int held = 0;

 protected:
  void DescribeElements(ElementFields& f) override {
    f.Add(ELEMENT(count)).Add(ELEMENT(speed)).Add(ELEMENT(since)).Add(ELEMENT(flag)).Add(ELEMENT(name));
    f.Add(ELEMENT(none)).Add(ELEMENT(completes)).Add(ELEMENT(raw)).Add(ELEMENT(title)).Add(ELEMENT(stored));
  }
  void SetMetadata() override {
    count->SetDefault(1);
    completes->SetDefultProvider([] { return std::make_shared<std::vector<int>>(3, 0); });
    title->UseGetter([this](const std::optional<std::string>&) { return "Sir " + name->Val().value_or("?"); });
    stored->UseGetter([this](int) { return held; });
    stored->UseSetter([this](int value) { held = value; });
  }
  void InitAttr() override {}
  void AfterAttrInited() override {}
};

TEST(FrameHostCopies, ThroughBytesAndFieldByFieldGiveTheSameIndependentHost) {
  Specimen source;
  source.TryInit();
  source.speed->SetVal(2.5f);
  source.since->SetVal(std::int64_t{1} << 40);
  source.flag->SetVal(true);
  source.name->SetVal("Ada");
  (*source.completes->Val())[1] = 7;
  source.raw->SetVal(Json::parse(R"({"a": [1, 2.0]})"));
  source.stored->Set<int>(4);

  const std::shared_ptr<Specimen> copies[] = {DeepCopyByReflection(source), DeepCopyByBinary(source)};
  // The source changes after the copies: none of it reaches them.
  source.name->SetVal("Bob");
  (*source.completes->Val())[1] = 9;
  source.count->SetDefault(5);
  const struct {
    const char* element;
    const char* text;
  } cases[] = {
      {"count", "1"},
      {"speed", "2.5"},
      {"since", "1099511627776"},
      {"flag", "true"},
      {"name", "Ada"},
      {"none", "[ null ]"},
      {"raw", R"({"a":[1,2.0]})"},
      {"title", "Sir Ada"},
      // Only elements are copied: the setter's own field starts afresh.
      {"stored", "0"},
  };
  for (const std::shared_ptr<Specimen>& copy : copies) {
    EXPECT_EQ(copy->GetContainedElementNames(), source.GetContainedElementNames());
    for (const auto& c : cases) EXPECT_EQ(copy->GetElementByName(c.element)->ToString(), c.text) << c.element;
    EXPECT_THAT(*copy->completes->Val(), ElementsAre(0, 7, 0));
    EXPECT_EQ(copy->count->Default(), 1);
    // Initialised as its source was: a first use does not reset it.
    copy->TryInit();
    EXPECT_EQ(copy->name->Val(), "Ada");
    copy->stored->Set<int>(6);
    EXPECT_EQ(copy->held, 6);
    EXPECT_EQ(source.held, 4);
  }
}

// A saved text comes from a file: a number that its element cannot hold is left out, as a value of the wrong kind is,
// and never wrapped round or made infinite.
TEST(FrameHostCopies, ASavedTextIsReadOnlyAsFarAsItsElementsCanHoldIt) {
  const struct {
    const char* saved;
    int count;
    float speed;
    std::int64_t since;
  } cases[] = {
      {R"({"count": {"Val": 3000000000}})", 0, 0, 0},
      {R"({"count": {"Val": -1e20}})", 0, 0, 0},
      {R"({"speed": {"Val": 1e300}, "since": {"Val": 1e30}})", 0, 0, 0},
      {R"({"since": {"Val": 18446744073709551615}, "speed": {"Val": 1e20}})", 0, 1e20f, 0},
      {R"({"count": {"Val": 7}, "since": {"Val": 3000000000}})", 7, 0, 3000000000},
  };
  for (const auto& c : cases) {
    const auto loaded = AttrHost::LoadFromString<Specimen>(c.saved);
    EXPECT_EQ(loaded->count->Val(), c.count) << c.saved;
    EXPECT_EQ(loaded->speed->Val(), c.speed) << c.saved;
    EXPECT_EQ(loaded->since->Val(), c.since) << c.saved;
  }

  // A text that nests too deeply is read as no saved host at all, as one that is not an object is.
  const std::string deep =
      R"({"count": {"Val": 7}, "raw": {"Val": )" + std::string(100000, '[') + std::string(100000, ']') + "}}";
  const auto loaded = AttrHost::LoadFromString<Specimen>(deep);
  EXPECT_EQ(loaded->count->Val(), 0);
  EXPECT_TRUE(loaded->raw->IsNull());
}

using FrameHostSaves = test::EngineTest;

// What a save writes loads back: a value too deep for the reader is written empty, with a warning, rather than losing
// the whole host.
TEST_F(FrameHostSaves, ASavedHostLoadsBackWhateverItsValuesNest) {
  for (const int depth : {62, 63, 100}) {
    Specimen source;
    source.TryInit();
    source.count->SetVal(7);
    source.raw->SetVal(Json::parse(std::string(depth, '[') + std::string(depth, ']')));
    const std::string saved = source.SaveToString();
    const auto loaded = AttrHost::LoadFromString<Specimen>(saved);
    EXPECT_EQ(loaded->count->Val(), 7) << depth;
    EXPECT_EQ(loaded->raw->IsNull(), depth > 62) << depth;
    if (depth == 62) EXPECT_EQ(loaded->raw->Val(), source.raw->Val());
    EXPECT_EQ(TakeLog(LogLevel::Warning).size(), depth > 62 ? 1 : 0) << depth;
  }
}

// A record marked as having a JSON mapping of its own, found beside it.
struct Badge {
  static constexpr bool kJsonMapped = true;

  std::string name;
  int level = 0;
  std::vector<bool> marks;

  friend bool operator==(const Badge&, const Badge&) = default;
};

void to_json(Json& json, const Badge& badge) {
  json = {{"name", badge.name}, {"level", badge.level}, {"marks", badge.marks}};
}

void from_json(const Json& json, Badge& badge) {
  json.at("name").get_to(badge.name);
  json.at("level").get_to(badge.level);
  json.at("marks").get_to(badge.marks);
}

// Its mapping is in view here but it bears no mark, so it has no JSON form, here as in a file that does not see the
// mapping.
struct Sketch {
  int strokes = 0;
};

[[maybe_unused]] void to_json(Json& json, const Sketch& sketch) { json = {{"strokes", sketch.strokes}}; }
[[maybe_unused]] void from_json(const Json& json, Sketch& sketch) { json.at("strokes").get_to(sketch.strokes); }

class Cabinet : public HostType<Cabinet> {
 public:
  std::shared_ptr<Elm_<std::shared_ptr<std::vector<int>>>> wins;
  std::shared_ptr<Elm<std::vector<std::string>>> names;
  std::shared_ptr<Elm<std::shared_ptr<Badge>>> badge;
  std::shared_ptr<Elm_<std::shared_ptr<std::vector<std::shared_ptr<Badge>>>>> shelf;
  std::shared_ptr<Elm<std::shared_ptr<Sketch>>> sketch;
  std::shared_ptr<Elm<int>> count;

 protected:
  void DescribeElements(ElementFields& f) override {
    f.Add(ELEMENT(wins)).Add(ELEMENT(names)).Add(ELEMENT(badge)).Add(ELEMENT(shelf)).Add(ELEMENT(sketch));
    f.Add(ELEMENT(count));
  }
  void SetMetadata() override { badge->SetDefault(std::make_shared<Badge>(Badge{"new", 1, {}})); }
  void InitAttr() override {}
  void AfterAttrInited() override {}
};

TEST_F(FrameHostSaves, ListsAndRecordsWithAMappingAreSavedWithTheirValuesAndLoadBack) {
  Cabinet source;
  source.TryInit();
  source.wins->SetVal(std::make_shared<std::vector<int>>(std::vector{3, 0, 7}));
  source.names->SetVal(std::vector<std::string>{"Ann", ""});
  source.badge->SetVal(std::make_shared<Badge>(Badge{"gold", 3, {true, false}}));
  source.shelf->SetVal(std::make_shared<std::vector<std::shared_ptr<Badge>>>(
      std::vector{std::make_shared<Badge>(Badge{"tin", 0, {}}), std::shared_ptr<Badge>()}));
  source.sketch->SetVal(std::make_shared<Sketch>(Sketch{4}));
  source.count->SetVal(2);

  const std::string saved = source.SaveToString();
  // A record with no JSON form is written empty, as before.
  EXPECT_EQ(saved, R"({"wins":{"Val":[3,0,7]},"names":{"Val":["Ann",""],"value":null},)"
                   R"("badge":{"Val":{"name":"gold","level":3,"marks":[true,false]},)"
                   R"("value":{"name":"new","level":1,"marks":[]}},)"
                   R"("shelf":{"Val":[{"name":"tin","level":0,"marks":[]},null]},)"
                   R"("sketch":{"Val":null},"count":{"Val":2,"value":0}})");

  const auto loaded = AttrHost::LoadFromString<Cabinet>(saved);
  EXPECT_THAT(*loaded->wins->Val(), ElementsAre(3, 0, 7));
  EXPECT_THAT(*loaded->names->Val(), ElementsAre("Ann", ""));
  EXPECT_EQ(*loaded->badge->Val(), *source.badge->Val());
  EXPECT_EQ(*loaded->badge->Default(), (Badge{"new", 1, {}}));
  ASSERT_EQ(loaded->shelf->Val()->size(), 2U);
  EXPECT_EQ(*loaded->shelf->Val()->front(), (Badge{"tin", 0, {}}));
  EXPECT_EQ(loaded->shelf->Val()->back(), nullptr);
  EXPECT_TRUE(loaded->sketch->IsNull());
  EXPECT_EQ(loaded->count->Val(), 2);
  EXPECT_EQ(loaded->SaveToString(), saved);
}

// A list or record that its element cannot hold whole leaves that element empty, and the rest of the text is read.
TEST_F(FrameHostSaves, ADamagedListOrRecordLeavesItsElementEmpty) {
  const char* const damaged[] = {
      R"({"wins": {"Val": [1, "two"]}, "count": {"Val": 5}})",
      R"({"wins": {"Val": [1, 3000000000]}, "count": {"Val": 5}})",
      R"({"wins": {"Val": [1, null]}, "count": {"Val": 5}})",
      R"({"wins": {"Val": {"0": 1}}, "count": {"Val": 5}})",
      R"({"names": {"Val": "Ann"}, "count": {"Val": 5}})",
      R"({"badge": {"Val": {"name": 7, "level": 1, "marks": []}}, "count": {"Val": 5}})",
      R"({"badge": {"Val": {"name": "gold", "level": 1e30, "marks": []}}, "count": {"Val": 5}})",
      R"({"badge": {"Val": [1]}, "count": {"Val": 5}})",
      R"({"shelf": {"Val": [{"name": "tin"}]}, "count": {"Val": 5}})",
  };
  for (const char* text : damaged) {
    const auto loaded = AttrHost::LoadFromString<Cabinet>(text);
    EXPECT_TRUE(loaded->wins->IsNull()) << text;
    EXPECT_TRUE(loaded->names->IsNull()) << text;
    EXPECT_TRUE(loaded->badge->IsNull()) << text;
    EXPECT_TRUE(loaded->shelf->IsNull()) << text;
    EXPECT_EQ(loaded->count->Val(), 5) << text;
  }
}

class Holder : public HostType<Holder> {
 public:
  std::shared_ptr<Elm<Ref<Object>>> target;

 protected:
  void DescribeElements(ElementFields& f) override { f.Add(ELEMENT(target)); }
  void SetMetadata() override {}
  void InitAttr() override {}
  void AfterAttrInited() override {}
};

using FrameHostObjectCopies = test::EngineTest;

TEST_F(FrameHostObjectCopies, AnObjectIsSharedFieldByFieldAndHasNoBytes) {
  Holder holder;
  holder.TryInit();
  const Ref<Object> board = Object::Create("Board");
  holder.target->SetVal(board);
  EXPECT_EQ(DeepCopyByReflection(holder)->target->Val(), board);
  EXPECT_THROW(DeepCopyByBinary(holder), InvalidOperation);
}

TEST_F(FrameHostObjectCopies, AHostPrintsItsElementsIntoTheSharedTextBuffer) {
  Pawn pawn;
  pawn.TryInit();
  pawn.kind->SetVal("rook");
  Global::Its().stringBuilder = "left over";
  pawn.ShowElements();
  const std::string printed = "{\nweight : 1   \nspeed : 0   \nkind : rook   \nlabel : rook   \n\n}";
  EXPECT_EQ(Global::Its().stringBuilder, printed);
  Global::RefreshOnNextUse();
  EXPECT_EQ(Global::Its().stringBuilder, printed);
}

// The older build's global state loads itself through its own `Its`.
class State : public AttrHostSingleton<State> {
 public:
  std::shared_ptr<Elm_<int>> level;
  State* seenWhileLoading = nullptr;

 protected:
  void DescribeElements(ElementFields& f) override { f.Add(ELEMENT(level)); }
  void SetMetadata() override {
    level->SetDefultProvider([] { return 1; });
  }
  void InitAttr() override { seenWhileLoading = &Its(); }
  void AfterAttrInited() override {}
};

using FrameHostSingleton = test::EngineTest;

TEST_F(FrameHostSingleton, IsMadeOnceAndNeverReplacedByItsCopies) {
  State& state = State::Its();
  EXPECT_EQ(state.seenWhileLoading, &state);
  state.level->SetVal(8);
  EXPECT_EQ(&State::Its(), &state);

  const auto copy = state.GetCopied(true);
  state.SaveToString();
  EXPECT_EQ(&State::Its(), &state);

  state.RefreshOnNextUse();
  EXPECT_EQ(State::Its().level->Val(), 1);
}

}  // namespace
}  // namespace zembrel::frame
