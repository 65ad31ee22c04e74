#include <nlohmann/json.hpp>

#include "frame/attr_host.h"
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
