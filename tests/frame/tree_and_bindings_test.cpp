/*
 * Checks how the frame walks and searches object trees, turns objects, and keeps named bindings
 * and attribute hosts. The tree tests share one small tree with a recording component on every
 * node, so the order of a walk by name can be read from a single list. The binding tests start
 * from a bare object, and the component that holds the values appears on it without being added by
 * hand. Several cases act while a call is still running: a callback removes a component, destroys
 * a sibling or binds more names, and the walk or binding must carry on correctly.
 */
#include "frame/behaviour_hosts.h"
#include "frame/tree_search.h"
#include "frame/vectors.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;

// Notes which object it sits on when the frame calls it by name.
class Note : public Component {
 public:
  // Registers Ping under its name, which is how a walk or a lookup given only the string "Ping"
  // reaches it.
  static void Describe(Fields<Note>& f) { f.Method("Ping", &Note::Ping); }
  void Ping() { (*seen).push_back(GetObject().Name()); }
  // Not owned, and read by Ping without a check: set it before anything calls Ping on this
  // component.
  std::vector<std::string>* seen = nullptr;
};

// Declares no method.
class Tag : public Component {};

// Destroys another object at once when switched on, as a screen that closes its neighbour does.
class Closer : public Component {
 public:
  // Runs inside the call that switches the object on, so the victim vanishes while the caller is
  // still going through its children.
  void OnEnable() override {
    if (victim) victim->DestroyNow();
  }
  Ref<Object> victim;
};

// Removes a component of its object when called by name, as an initialisation that swaps a behaviour does.
class Remover : public Component {
 public:
  static void Describe(Fields<Remover>& f) { f.Method("Ping", &Remover::Ping); }
  void Ping() {
    if (victim) victim->Destroy();
  }
  Ref<Component> victim;
};

// Children are created in the order listed, and the expected walk orders depend on that order.
class FrameTree : public test::EngineTest {
 protected:
  // root(A(A1), B(B1 X), C(X)) with a Note on every node.
  FrameTree() {
    // A parent must come before its children in this list, because nodes.at throws for a name that
    // is not there yet.
    for (const auto& [name, parent] : std::vector<std::pair<const char*, const char*>>{
             {"A", "root"}, {"A1", "A"}, {"B", "root"}, {"B1", "B"}, {"X", "B1"}, {"C", "root"}, {"X", "C"}}) {
      const Ref<Object> node = Object::Create(name, nodes.at(parent));
      // Each node is stored as "parent/name", which tells the two X nodes apart. The bare name
      // goes to the first one made, so "X" means the one under B1.
      nodes[std::string(parent) + "/" + name] = node;
      if (!nodes.contains(name)) nodes[name] = node;
    }
    for (auto& [_, node] : nodes) {
      // The map holds most nodes under two keys, so the check keeps a node from getting a second
      // Note and being recorded twice.
      if (!node->Get<Note>()) node->Add<Note>()->seen = &seen;
    }
  }

  std::map<std::string, Ref<Object>> nodes{{"root", Object::Create("root")}};
  std::vector<std::string> seen;
};

TEST_F(FrameTree, WalksVisitChildrenBeforeTheirParent) {
  const Ref<Object> root = nodes["root"];
  std::vector<std::string> objects;
  // The object walk takes the last child first: C's branch comes before B's and A's, and each
  // parent follows its children.
  VisitAll(*root, [&](Object& node) { objects.push_back(node.Name()); });
  EXPECT_THAT(objects, ElementsAre("X", "C", "X", "B1", "B", "A1", "A", "root"));

  std::vector<std::string> components;
  // The component walk also puts children before parents, but takes the first child first, so A's
  // branch leads here.
  VisitAll(*root, [&](Component& component) { components.push_back(component.GetObject().Name()); });
  EXPECT_THAT(components, ElementsAre("A1", "A", "X", "B1", "B", "X", "C", "root"));

  // A walk by method name goes in the object walk's order, not the component walk's. A name that
  // no component declares is ignored.
  VisitAll(*root, "Ping");
  EXPECT_EQ(seen, objects);
  VisitAll(*root, "NoSuchMessage");
}

TEST_F(FrameTree, WalksPassOverAComponentThatAnEarlierCallRemoved) {
  const Ref<Object> mixed = Object::Create("Mixed", nodes["root"]);
  // The Remover is added before the Note and so is called first. By the Note's turn it has been
  // destroyed, and a call to it would show up in seen.
  const Ref<Remover> remover = mixed->Add<Remover>();
  const Ref<Note> removed = mixed->Add<Note>();
  removed->seen = &seen;
  remover->victim = removed;
  VisitAll(*mixed, "Ping");
  EXPECT_TRUE(seen.empty());

  std::vector<Component*> visited;
  remover->victim = mixed->Add<Note>();
  // The same rule for a walk with a function: the new Note is removed during the Remover's visit,
  // so the Remover is the only component visited.
  VisitAll(*mixed, [&](Component& component) {
    visited.push_back(&component);
    if (&component == remover.Get()) remover->Ping();
  });
  EXPECT_THAT(visited, ElementsAre(remover.Get()));
}

TEST_F(FrameTree, SwitchingChildrenOnPassesOverOneThatAnEarlierOneDestroyed) {
  const Ref<Object> parent = Object::Create("Parent");
  const Ref<Object> first = Object::Create("First", parent);
  const Ref<Object> second = Object::Create("Second", parent);
  const Ref<Object> third = Object::Create("Third", parent);
  // The children start switched off so that switching them on triggers OnEnable. Closer then
  // destroys the second child while the third has yet to be reached.
  for (const Ref<Object>& child : {first, second, third}) child->SetActive(false);
  first->Add<Closer>()->victim = second;
  ActiveAllChildren(*parent, true);
  EXPECT_FALSE(second);  // gone at once
  EXPECT_TRUE(first->IsActive());
  EXPECT_TRUE(third->IsActive());
}

TEST_F(FrameTree, BreadthFirstAndDepthFirstSearchesCanDisagree) {
  const Ref<Object> root = nodes["root"];
  // The default search goes level by level and meets the X under C, two levels down. Depth first
  // goes through B before C and meets the X under B1, three levels down.
  EXPECT_EQ(FindUnder(*root, "X"), nodes["C/X"]);
  EXPECT_EQ(FindUnder(*root, "X", false, true), nodes["B1/X"]);
  // The start node itself is left out of the search unless the third argument asks for it.
  EXPECT_EQ(FindUnder(*root, "root"), Ref<Object>());
  EXPECT_EQ(FindUnder(*root, "root", true), root);
  nodes["B"]->SetActive(false);
  // Eight is the whole tree, with root itself and the branch under the inactive B counted.
  EXPECT_EQ(GetComponentsInChildren<Note>(*root).size(), 8u);
  // The search starts at the parent: A1 has a Note of its own, yet A is the answer.
  EXPECT_EQ(FindParentWhichHasComponent<Note>(*nodes["A1"]), nodes["A"]);

  const auto ping = GetActionMethodFromGameObject(*nodes["A1"], "Ping");
  ASSERT_TRUE(ping);
  ping();
  EXPECT_THAT(seen, ElementsAre("A1"));
  EXPECT_FALSE(GetActionMethodFromGameObject(*nodes["A1"], "Pong"));
  // A component without the method is passed over for the next one that has it.
  const Ref<Object> mixed = Object::Create("Mixed");
  const Ref<Component> first = mixed->Add<Tag>();
  const Ref<Note> second = mixed->Add<Note>();
  EXPECT_EQ(GetMethodInfoFrom(*first, "Ping"), nullptr);
  EXPECT_EQ(GetMethodInfoFromGameObject(*mixed, "Ping"), GetMethodInfoFrom(*second, "Ping"));
  ASSERT_NE(GetMethodInfoFromGameObject(*mixed, "Ping"), nullptr);
  EXPECT_EQ(GetMethodInfoFromGameObject(*mixed, "Ping")->name, "Ping");
  EXPECT_EQ(GetMethodInfoFromGameObject(*mixed, "Pong"), nullptr);

  // B was switched off above, and activating a node deep below it switches B on again.
  ActiveSelfAndAllParent(*nodes["B1/X"]);
  EXPECT_TRUE(nodes["B"]->IsActive());
  DeleteChildren(*nodes["B"]);
  EXPECT_EQ(nodes["B"]->ChildCount(), 0);
}

TEST_F(FrameTree, TurnsAddUpAboutTheAxisGiven) {
  Object& card = *nodes["A"];
  // The default turns about the object's own axes. About z the two kinds agree here, so 30 and 60
  // add up to 90.
  RotateTransform(card, {0, 0, 1}, 30);
  RotateTransform(card, {0, 0, 1}, 60, Space::World);
  EXPECT_NEAR(card.LocalRotation().z, 90, 1e-3);
  // After the 90 degree turn the card's own x axis points along the world's +y. Half a turn about
  // its own y axis reverses it, giving -1; about the world's y axis it would have stayed at +1.
  RotateTransform(card, {0, 1, 0}, 180);
  EXPECT_NEAR(card.LocalToWorld({1, 0, 0}).y - card.WorldPosition().y, -1, 1e-3);

  // A blend toward a world rotation under a turned parent, and one that a fraction above 1 takes all the way.
  nodes["root"]->SetLocalRotation(90.0f);
  Object& leaf = *nodes["C"];
  // With root at 90 the leaf's world angle is also 90. Halfway to 180 is 135, which is 45 relative
  // to the parent.
  LerpToEuler(leaf, {0, 0, 180}, 0.5f);
  EXPECT_NEAR(leaf.LocalRotation().z, 45, 1e-3);
  // The fraction is held to 1, so the leaf stops at a world angle of 180 with its x axis pointing
  // to -x. Unclamped, it would overshoot to 225.
  LerpToEuler(leaf, {0, 0, 180}, 2);
  const Vec3 right = leaf.LocalToWorld({1, 0, 0}) - leaf.WorldPosition();
  EXPECT_NEAR(right.x, -1, 1e-3);
  EXPECT_NEAR(right.y, 0, 1e-3);
}

using FrameBindings = test::EngineTest;

TEST_F(FrameBindings, WaitingCallbacksRunOnceAtTheNextBindingTheLatestFirst) {
  const Ref<Object> object = Object::Create("Host");
  std::vector<std::string> calls;
  API::GetAsync<int>(*object, "score", [&](const int& v) { calls.push_back("first " + std::to_string(v)); });
  API::GetAsync<int>(*object, "score", [&](const int& v) { calls.push_back("second " + std::to_string(v)); });
  // The first value releases both waiting callbacks and uses them up, so the 4 that follows
  // reaches neither.
  API::Set(*object, "score", 3);
  API::Set(*object, "score", 4);
  EXPECT_THAT(calls, ElementsAre("second 3", "first 3"));
  API::GetAsync<int>(*object, "score", [&](const int& v) { calls.push_back("at once " + std::to_string(v)); });
  EXPECT_EQ(calls.back(), "at once 4");
  // Every call on this object shares one API component.
  EXPECT_EQ(object->GetAll<API>().size(), 1u);

  API::Set(*object, "empty", std::any());
  // An empty value counts as bound for an untyped read, which returns it as it is. A typed read
  // has nothing to convert and gives the fallback.
  EXPECT_FALSE(API::Get(*object, "empty", std::any(7)).has_value());
  EXPECT_EQ(API::Get<int>(*object, "empty", 7), 7);
  // An empty action is a null too, bound directly or as a value: a typed read gives its fallback.
  API::Set(*object, "noAction", API::Action());
  API::Set(*object, "noProvider", std::any(std::function<int()>()));
  int fellBack = 0;
  API::GetAction(*object, "noAction", [&] { ++fellBack; })();
  EXPECT_EQ(fellBack, 1);
  EXPECT_EQ(API::GetProvider<int>(*object, "noProvider", [] { return 7; })(), 7);
  API::Set(*object, "off", false);
  API::Set(*object, "none", std::any(0));
  EXPECT_FALSE(API::Get<bool>(*object, "off", true));  // a false or a 0 is a value, not a null
  EXPECT_EQ(API::Get<int>(*object, "none", 7), 0);
  API::Remove(*object, "score");
  EXPECT_EQ(API::Get<int>(*object, "score", -1), -1);
}

// A callback handed a bound value at once may bind names on the same object, its own among them, and still read the
// value it was given.
TEST_F(FrameBindings, AValueHandedOverAtOnceOutlivesBindingsMadeByItsCallback) {
  const Ref<Object> object = Object::Create("Host");
  API::Set(*object, "name", std::string("rook"));
  std::string seen;
  // The callback rebinds the very name it was called for. The reference it holds must still read
  // "rook", while the binding already says "queen".
  API::GetAsync<std::string>(*object, "name", [&](const std::string& name) {
    API::Set(*object, "name", std::string("queen"));
    seen = name;
  });
  EXPECT_EQ(seen, "rook");
  EXPECT_EQ(API::Get<std::string>(*object, "name"), "queen");

  API::Set(*object, "score", 3);
  int seenScore = 0;
  API::GetAsync<int>(*object, "score", [&](const int& score) {
    // Thirty-two new names make the set of bindings grow during the callback, and the value handed
    // over must not be disturbed by that.
    for (int i = 0; i < 32; ++i) API::Set(*object, "more" + std::to_string(i), i);
    seenScore = score;
  });
  EXPECT_EQ(seenScore, 3);
}

// A provider is handed over at once: of the bound value, or of the default while the name has none, and then again
// once a provider is bound under it.
TEST_F(FrameBindings, AProviderComesAtOnceAndAgainWhenOneIsBound) {
  const Ref<Object> object = Object::Create("Host");
  std::vector<int> seen;
  const auto note = [&seen](const std::function<int()>& provider) { seen.push_back(provider()); };
  API::Set(*object, "bound", 5);
  // A plain value is wrapped as a provider, so note reads 5 although no provider was ever bound.
  API::GetProviderAsync<int>(*object, "bound", 1, note);
  EXPECT_THAT(seen, ElementsAre(5));
  API::GetProviderAsync<int>(*object, "later", 1, note);
  // The default's 1 comes at once and the callback keeps waiting, which is why binding a provider
  // later adds the 8.
  EXPECT_THAT(seen, ElementsAre(5, 1));
  int level = 8;
  API::SetProvider<int>(*object, "later", [&level] { return level; });
  EXPECT_THAT(seen, ElementsAre(5, 1, 8));
  level = 9;
  API::SetProvider<int>(*object, "later", [&level] { return level; });
  EXPECT_THAT(seen, ElementsAre(5, 1, 8)) << "a waiting callback runs once";
}

TEST_F(FrameBindings, AppendedCallbacksRunInOrderAndCallAllTakesAPrefix) {
  const Ref<Object> object = Object::Create("Group");
  std::vector<std::string> calls;
  API::AppendDelegate<>(*object, "UisA_Click", std::function<void()>([&] { calls.push_back("one"); }));
  API::AppendDelegate<>(*object, "UisA_Click", std::function<void()>([&] { calls.push_back("two"); }));
  API::Set(*object, "UisB_Refresh", API::Action([&] { calls.push_back("B"); }));
  API::Set(*object, "Other", API::Action([&] { calls.push_back("other"); }));
  API::Set(*object, "UisNumber", 5);
  API::Call(*object, "UisA_Click");
  EXPECT_THAT(calls, ElementsAre("one", "two"));
  // The prefix picks both Uis actions. "Other" does not match, and "UisNumber" matches but holds a
  // number, so it is skipped.
  API::CallAll(*object, "Uis");
  EXPECT_THAT(calls, ElementsAre("one", "two", "one", "two", "B"));
}

class Bell : public Component {};
class Whistle : public Component {};

// Counts its life on the example host.
class Pricing : public BhvCached<AttrTest> {
 public:
  int resets = 0;
  Ref<Note> installed;

 protected:
  // Installed components leave together with the behaviour: Uninstall is empty here, yet the Note
  // is gone at the end of the test below.
  void Install() override { installed = InstallComp<Note>(); }
  void Reset() override { ++resets; }
  void Uninstall() override {}
};

TEST_F(FrameBindings, SetUpCallbacksFillTheHostAfterEachReset) {
  const Ref<Object> object = Object::Create("Goods");
  std::vector<std::string> order;
  AttrMono<AttrTest>::RegInitAttrApi(*object, [&](AttrTest& host) {
    order.push_back("first");
    host.weight->SetVal(2);
  });
  const auto host = AttrMono<AttrTest>::UseInited(*object, [&](AttrTest& host) {
    order.push_back("second");
    host.price->SetVal(host.weight->Val() * 10);
  });
  // Both set-ups have run twice, in the order they were registered, so a set-up must be
  // repeatable. The price depends on the weight set before it: 2 * 10 = 20.
  EXPECT_THAT(order, ElementsAre("first", "second", "first", "second"));
  EXPECT_EQ(host->price->Val(), 20);
  EXPECT_EQ(AttrMono<AttrTest>::Pure(*object), host);

  const Ref<Pricing> pricing = object->Add<Pricing>();
  pricing->TryInit();
  EXPECT_EQ(pricing->resets, 1);
  ASSERT_TRUE(pricing->installed);

  // The object already has a Note, so no second one is added.
  host->AddCompSafely<Note>();
  EXPECT_EQ(object->GetAll<Note>().size(), 1u);
  // With false, a new kind of component leaves the existing behaviour in place. Whistle, added
  // with the default, costs the object its Pricing and the Note that came with it once a frame has
  // run.
  host->AddCompSafely<Bell>(false);
  EXPECT_TRUE(pricing);
  host->AddCompSafely<Whistle>();
  Frames();
  EXPECT_FALSE(pricing);
  EXPECT_TRUE(object->GetAll<Note>().empty());
}

}  // namespace
}  // namespace zembrel::frame
