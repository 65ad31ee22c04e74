/*
 * Checks how names of components and templates are resolved when several modules use the same
 * ones. Two namespaces register a `GameManager` each under their own scope, the fixture adds
 * templates and styles for the host and both scopes, and the tests instantiate or look them up
 * from different scopes. A lookup tries the asking scope first and then the host, while a full
 * name such as `first.Home` works from anywhere. The last test drives a `ClassRegistry` of its
 * own, without a world or templates.
 */
#include "engine/scene/names.h"

#include <filesystem>
#include <fstream>

#include "engine/scene/templates.h"
#include "support/world_test.h"

// Two games that each bring a `GameManager` and a `Home` template, as two modules would.
namespace zembrel::first_game {
// Puts the component registered below into the scope, so the host has to write
// `first.GameManager`.
ZEMBREL_NAME_SCOPE("first");

struct GameManager : Component {
  static void Describe(Fields<GameManager>& f) { f.Add(FIELD(lives)).Add(FIELD(colour)); }
  int lives = 0;
  std::string colour;
};
ZEMBREL_COMPONENT(GameManager);

}  // namespace zembrel::first_game

namespace zembrel::second_game {
ZEMBREL_NAME_SCOPE("second");

// Shares no field with the other `GameManager`, so a template that got the wrong class would fail
// on its attributes.
struct GameManager : Component {
  static void Describe(Fields<GameManager>& f) { f.Add(FIELD(speed)).Add(FIELD(home)); }
  float speed = 0;
  Ref<Object> home;
};
ZEMBREL_COMPONENT(GameManager);

}  // namespace zembrel::second_game

namespace zembrel {
namespace {

using testing::AllOf;
using testing::HasSubstr;
using testing::ThrowsMessage;

// Registered outside a name scope, so it is the host's and the templates of both scopes can use
// it.
struct Badge : Component {
  static void Describe(Fields<Badge>& f) { f.Add(FIELD(colour)); }
  std::string colour;
};
ZEMBREL_COMPONENT(Badge);

// Fills the run's shared `Templates`, which `Instantiate` reads too. The name `Home` exists three
// times and the constant `ink` twice, so a wrong lookup shows in the resulting component or
// colour.
class ScopedNames : public WorldTest {
 protected:
  ScopedNames() {
    templates.AddText("kit.styles", R"(<Styles>
      <Const name="ink" value="host-ink"/>
      <Style name="inked" colour="$ink"/>
    </Styles>)");
    templates.AddText("first.styles", R"(<Styles><Const name="ink" value="first-ink"/></Styles>)", "first");
    templates.AddText("Home", "<Object><Badge colour='$ink'/></Object>");
    // `$ink` is defined in this scope and in the host, while the nested `Home` names the very
    // template it stands in. It must mean the host's, or the template would contain itself.
    templates.AddText("Home", R"(<Object>
      <GameManager lives="3" colour="$ink"/>
      <Home name="HostHome"/>
    </Object>)",
                      "first");
    // This scope has neither an `ink` nor an `inked` of its own, so both come from the host.
    templates.AddText("Home", R"(<Object>
      <GameManager speed="2.5" home="template:Away"/>
      <Badge name="Styled" style="inked"/>
    </Object>)",
                      "second");
    templates.AddText("Away", "<Object><GameManager speed='7'/></Object>", "second");
  }

  Templates& templates = Shared<Templates>();
};

TEST_F(ScopedNames, ALeavingGameForgetsItsPrototypesOnlyAndTheyAreBuiltAgain) {
  // These references watch the prototypes themselves; `instance` below is a separate object built
  // from one of them.
  const Ref<Object> home = templates.Prototype("second.Home");
  const Ref<Object> away = templates.Prototype("second.Away");
  const Ref<Object> host = templates.Prototype("Home");
  const Ref<Object> instance = Instantiate("second.Home");

  templates.ForgetPrototypes("second");
  EXPECT_FALSE(home);
  EXPECT_FALSE(away);
  EXPECT_TRUE(host);
  EXPECT_TRUE(instance);
  // The texts are kept when prototypes are forgotten, so the next use builds a new one.
  EXPECT_TRUE(Instantiate("Home", {}, "second")->Get<second_game::GameManager>());
}

TEST_F(ScopedNames, TwoClassesAndTemplatesOfOneNameInTwoModulesBothLoad) {
  const Ref<Object> first = Instantiate("first.Home");
  // The object is named after the template without its scope.
  EXPECT_EQ(first->Name(), "Home");
  ASSERT_TRUE(first->Get<first_game::GameManager>());
  EXPECT_EQ(first->Get<first_game::GameManager>()->lives, 3);

  const Ref<Object> second = Instantiate("Home", {}, "second");
  ASSERT_TRUE(second->Get<second_game::GameManager>());
  EXPECT_EQ(second->Get<second_game::GameManager>()->speed, 2.5f);
  // The classes share a name but not a type, so asking for the other one finds nothing.
  EXPECT_FALSE(second->Get<first_game::GameManager>());

  EXPECT_TRUE(Instantiate("Home")->Get<Badge>());
  EXPECT_THAT(templates.Names(), testing::IsSupersetOf({"Home", "first.Home", "second.Home"}));
}

TEST_F(ScopedNames, AScopeLooksAtItsOwnNamesFirstAndThenAtTheHosts) {
  const Ref<Object> first = Instantiate("first.Home");
  // The scope's constant shadows the host's; a host template that the scope uses keeps the host's.
  EXPECT_EQ(first->Get<first_game::GameManager>()->colour, "first-ink");
  EXPECT_EQ(first->FindDeep("HostHome")->Get<Badge>()->colour, "host-ink");

  const Ref<Object> second = Instantiate("second.Home");
  // `template:Away` inside the scope is the scope's own template, and a host style reads the host's constants.
  EXPECT_EQ(second->Get<second_game::GameManager>()->home->Get<second_game::GameManager>()->speed, 7);
  EXPECT_EQ(second->FindDeep("Styled")->Get<Badge>()->colour, "host-ink");

  EXPECT_EQ(templates.Find("Home", "first"), "first.Home");
  // Nothing was added under `third`, so the lookup falls back to the host.
  EXPECT_EQ(templates.Find("Home", "third"), "Home");
  EXPECT_EQ(templates.Find("second.Home", "first"), "second.Home");
  // `Away` belongs to `second` alone; a scope does not look into its neighbours.
  EXPECT_EQ(templates.Find("Away", "first"), std::nullopt);
  EXPECT_EQ(templates.Find("Away", "second"), "second.Away");
}

TEST_F(ScopedNames, TheHostSeesAModulesNamesOnlyInFull) {
  templates.AddText("Bare", "<Object><GameManager/></Object>");
  // Adding the text succeeds, and the unknown name is reported when the template is built. A bad
  // name inside a template is a `DataError`; a bad name passed to `Instantiate`, as further down,
  // is a `KeyNotFound`.
  EXPECT_THAT([&] { Instantiate("Bare"); }, ThrowsMessage<DataError>(HasSubstr("no such component or template")));
  templates.AddText("Full", "<Object><first.GameManager lives='1'/></Object>");
  EXPECT_EQ(Instantiate("Full")->Get<first_game::GameManager>()->lives, 1);
  EXPECT_THAT([&] { Instantiate("Away"); }, ThrowsMessage<KeyNotFound>(HasSubstr("no template named 'Away'")));
  EXPECT_THAT([&] { Instantiate("Away", {}, "first"); },
              ThrowsMessage<KeyNotFound>(HasSubstr("'Away' in scope first or the host's")));
}

TEST_F(ScopedNames, TwoOfOneNameInOneScopeAreAnErrorThatNamesBoth) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "scoped-names";
  for (const char* side : {"a", "b"}) {
    std::filesystem::create_directories(folder / side);
    std::ofstream(folder / side / "Menu.xml") << "<Object/>";
  }
  templates.AddFolder(folder / "a", "first");
  // The file in `b` has the same name as the one in `a`, which is no clash in another scope.
  // Adding it to `first` below is one.
  templates.AddFolder(folder / "b", "second");
  EXPECT_THAT([&] { templates.AddFolder(folder / "b", "first"); },
              ThrowsMessage<InvalidArgument>(
                  AllOf(HasSubstr("scope first"), HasSubstr("a/Menu.xml"), HasSubstr("b/Menu.xml"))));
  // The fixture has already added this template to `first`. Text added under a name is reported as
  // if it were a file, hence `Home.xml`.
  EXPECT_THAT([&] { templates.AddText("Home", "<Object/>", "first"); },
              ThrowsMessage<InvalidArgument>(HasSubstr("Home.xml in scope first")));
  // A dot separates the scope from the name in a full name, so a scope cannot contain one.
  EXPECT_THAT([&] { templates.AddText("Home", "<Object/>", "no.dots"); },
              ThrowsMessage<InvalidArgument>(HasSubstr("cannot name a scope")));

  // Adding the styles succeeds; the double constant is found when a template is built. It stands
  // on the second line here and on the first of `first.styles`, and the message must give both
  // places.
  templates.AddText("more.styles", "<Styles>\n<Const name='ink' value='again'/>\n</Styles>", "first");
  EXPECT_THAT([&] { Instantiate("first.Home"); },
              ThrowsMessage<DataError>(AllOf(HasSubstr("more.styles.xml:2: 'ink' is defined twice in one scope"),
                                             HasSubstr("first at first.styles.xml:1"))));
  std::filesystem::remove_all(folder);
}

TEST_F(ScopedNames, AFolderWithAScopeFileGivesItsTemplatesThatScopeAndAFileNamesItsTemplate) {
  const auto folder = std::filesystem::path(testing::TempDir()) / "scope-file";
  // `deeper` gets no scope file of its own and must take the scope of the folder above it.
  for (const char* side : {"host", "host/menus", "host/first", "host/first/deeper", "other/first"}) {
    std::filesystem::create_directories(folder / side);
  }
  // Ends in a line break, unlike the one for `other/first`, so a scope's name must be read without
  // it.
  std::ofstream(folder / "host/first/scope.txt") << "first\n";
  std::ofstream(folder / "host/first/Menu.xml") << "<Object><GameManager lives='2'/></Object>";
  std::ofstream(folder / "host/first/deeper/Card.xml") << "<Object/>";
  std::ofstream(folder / "host/menus/Menu.xml") << "<Object/>";
  std::ofstream(folder / "other/first/scope.txt") << "first";
  std::ofstream(folder / "other/first/Sheet.xml") << "<Object/>";
  templates.AddFolder(folder / "host");
  templates.AddFolder(folder / "other", "second");  // inside a scope, a scope file is only a file

  const struct {
    std::string name, scope;
    std::optional<std::string> found;
  } lookups[] = {
      {"Menu", "first", "first.Menu"}, {"first.Menu", "", "first.Menu"}, {"Menu", "", "Menu"},
      {"Card", "first", "first.Card"}, {"Card", "", std::nullopt},       {"Sheet", "second", "second.Sheet"},
  };
  // `Sheet` is in `second` although its folder has a scope file that says `first`, because the
  // scope passed to `AddFolder` wins. `Card` is unknown to the host, which sees it as
  // `first.Card`.
  for (const auto& l : lookups) EXPECT_EQ(templates.Find(l.name, l.scope), l.found) << l.name << " from " << l.scope;
  EXPECT_EQ(Instantiate("Menu", {}, "first")->Get<first_game::GameManager>()->lives, 2)
      << "its names are looked up in its scope";

  // The paths are relative and need not exist as written: `somewhere/menus/Menu.xml` still leads
  // to the host's `Menu`, and `x/..` is resolved first. The folder tells the two `Menu.xml` files
  // apart. A file that was not loaded, or a folder, has no name.
  const struct {
    std::filesystem::path file;
    std::optional<std::string> name;
  } files[] = {
      {"first/Menu.xml", "first.Menu"},
      {"somewhere/menus/Menu.xml", "Menu"},
      {"Menu.xml", "Menu"},
      {"x/../first/deeper/Card.xml", "first.Card"},
      {"first/Missing.xml", std::nullopt},
      {"first", std::nullopt},
  };
  for (const auto& f : files) EXPECT_EQ(templates.NameOfFile(f.file), f.name) << f.file;

  std::ofstream(folder / "other/first/scope.txt") << "no.dots";
  // A fresh `Templates` knows none of the folders added above, so no clash of names can come
  // before the bad scope.
  EXPECT_THAT([&] { Templates().AddFolder(folder / "other"); },
              ThrowsMessage<InvalidArgument>(HasSubstr("cannot name a scope")));
  std::filesystem::remove_all(folder);
}

struct Kind {
  virtual ~Kind() = default;
};
struct OneKind : Kind {};
struct OtherKind : Kind {};

// Describes one registration under the name `Kind`. The type function is `OneKind`'s for both
// classes and the factory returns null; the test compares `exact` alone and builds nothing.
RegisteredClass Entry(std::string_view scope, std::type_index exact, std::string_view file) {
  return {"Kind", scope, file, typeid(Kind), exact, &TypeOf<OneKind>, [] { return std::shared_ptr<void>(); }};
}

TEST(ClassRegistry, AClashIsKeptUntilTheNameIsUsedAndThenNamesBothFiles) {
  ClassRegistry registry;
  registry.Register(Entry("first", typeid(OneKind), "/home/dev/zembrel/src/minigames/first/one.cpp"));
  // The same class registered again from another file is no clash, because `exact` is equal.
  registry.Register(Entry("first", typeid(OneKind), "/home/dev/zembrel/src/minigames/first/one.h"));
  registry.Register(Entry("second", typeid(OtherKind), "/home/dev/zembrel/src/minigames/second/other.cpp"));
  EXPECT_NO_THROW(registry.RequireNoClash());
  EXPECT_EQ(registry.Find(typeid(Kind), "Kind", "first")->exact, typeid(OneKind));
  EXPECT_EQ(registry.Find(typeid(Kind), "Kind", "second")->exact, typeid(OtherKind));
  EXPECT_EQ(registry.Find(typeid(Kind), "Kind"), nullptr);
  EXPECT_EQ(registry.Find(typeid(Kind), "second.Kind", "first")->exact, typeid(OtherKind));

  // Another class under a taken scope and name is accepted without an error at this point; the
  // lookup and `RequireNoClash` below are what throw.
  registry.Register(Entry("first", typeid(OtherKind), "/home/dev/zembrel/src/minigames/first/other.cpp"));
  // The paths are cut to start at `src/`, and the class that was there first is named by its first
  // file, `one.cpp`, not `one.h`.
  const auto namesBoth = ThrowsMessage<InvalidOperation>(
      AllOf(HasSubstr("first.Kind"), HasSubstr("in src/minigames/first/one.cpp and in src/minigames/first/other.cpp")));
  EXPECT_THAT([&] { registry.Find(typeid(Kind), "Kind", "first"); }, namesBoth);
  EXPECT_THAT([&] { registry.RequireNoClash(); }, namesBoth);
  EXPECT_EQ(registry.Find(typeid(Kind), "Kind", "second")->exact, typeid(OtherKind));
}

}  // namespace
}  // namespace zembrel
