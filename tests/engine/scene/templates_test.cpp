/*
 * Checks the building of objects from XML templates, from parsing fields to the limits on size.
 * The types at the top describe their fields and methods to the loader, and the fixture adds a
 * style sheet and a `Frame` template to the run's shared `Templates`. The tests add further texts
 * and build them with `Instantiate`, then look at the result or at the message of the `DataError`.
 * Templates are checked when they are built, not when they are added, and a failed build must
 * leave no objects behind.
 */
#include "engine/scene/templates.h"

#include "engine/scene/template_library.h"
#include "support/world_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;
using testing::ThrowsMessage;

enum class Side { Left, Right };
// The names stand in the order of the enumerators, separated by spaces, and are what a template
// writes: `side="right"` gives `Side::Right`.
constexpr std::string_view EnumNames(Side) { return "left right"; }

struct Link {
  static void Describe(Fields<Link>& f) { f.Add(FIELD(target)).Add(FIELD(side)); }
  Ref<Object> target;
  Side side = Side::Left;
};

// A base for classes that a template picks by name with `class="Slide"`; the name has to be
// registered with `ZEMBREL_CLASS` for this base.
struct Motion {
  virtual ~Motion() = default;
};
struct Slide : Motion {
  static void Describe(Fields<Slide>& f) { f.Add(FIELD(speed)); }
  float speed = 0;
};
ZEMBREL_CLASS(Motion, Slide);

struct Tag : Component {
  static void Describe(Fields<Tag>& f) { f.Add(FIELD(text)).Add(FIELD(color)).Add(FIELD(onTap)); }
  // A default that no template writes, so finding it shows that the field was left alone.
  std::string text = "unset";
  Color color;
  Event<> onTap;
};
ZEMBREL_COMPONENT(Tag);

// Holds references, records and an object chosen by class, the kinds of field that a copy must
// redirect or duplicate. `flips` is not described, so templates cannot set it; it counts the calls
// that reach this very instance.
struct Card : Component {
  static void Describe(Fields<Card>& f) {
    f.Add(FIELD(tags))
        .Add(FIELD(links))
        .Add(FIELD(motion))
        .Method("Flip", &Card::Flip)
        .Method("Deal", &Card::Deal, InspectorButtonAttribute("Deal again"));
  }
  void Flip() { ++flips; }
  void Deal() { flips = 0; }
  std::vector<Ref<Tag>> tags;
  std::vector<Link> links;
  std::shared_ptr<Motion> motion;
  int flips = 0;
};
// Has no `Describe` of its own, so the fields and methods are those that `Card` describes.
struct GoldCard : Card {};
ZEMBREL_COMPONENT(GoldCard);

// For the walk of marked fields: a record, a class chosen by name, and a value that carries its own marker.
struct Note {
  // The marker's name and height come back in the walker's output as `key of 'notes' in 3 lines`.
  static void Describe(Fields<Note>& f) { f.Add(FIELD(key), LocalizationKeyAttribute{"notes", false, 3}); }
  std::string key;
};
struct Badge : Motion {
  static void Describe(Fields<Badge>& f) { f.Add(FIELD(panel), PanelNameAttribute{}); }
  std::string panel;
};
ZEMBREL_CLASS(Motion, Badge);
// Carries its marker in the type, so a field of it needs none in `Describe`.
struct Picture {
  using FieldMarker = AssetGuidToPathAttribute;
  std::string guid;
};
void ParseField(std::string_view text, Picture& value) { value.guid = text; }
// The view points into `value` and is good only while that string stays unchanged.
std::string_view FieldText(const Picture& value) { return value.guid; }
// Has one field for each shape the walk has to handle: plain text, lists, records, optional
// values, a class chosen by name, and a reference and a number that hold no text.
struct Sign : Component {
  static void Describe(Fields<Sign>& f) {
    f.Add(FIELD(title))
        .Add(FIELD(keys), LocalizationKeyAttribute{})
        .Add(FIELD(note))
        .Add(FIELD(notes))
        .Add(FIELD(motion))
        .Add(FIELD(picture))
        .Add(FIELD(pictures))
        .Add(FIELD(cover))
        .Add(FIELD(target))
        .Add(FIELD(count));
  }
  std::string title;
  std::vector<std::string> keys;
  std::optional<Note> note;
  std::vector<Note> notes;
  std::shared_ptr<Motion> motion;
  Picture picture;
  std::vector<Picture> pictures;
  std::optional<Picture> cover;
  Ref<Object> target;
  int count = 0;
};
ZEMBREL_COMPONENT(Sign);

class TemplateFiles : public WorldTest {
 protected:
  TemplateFiles() {
    templates.AddText("kit.styles", R"(<Styles>
      <Const name="ink" value="#3a2466"/>
      <Style name="inked" color="$ink"/>
    </Styles>)");
    // `title` has no default. `Body` is the slot, so objects that a user of `Frame` puts inside it
    // end up below `Body`.
    templates.AddText("Frame", R"(<Object size="800 600">
      <Param name="title"/>
      <Tag name="Title" style="inked" text="$title!" anchor="fill-top" height="90" inset="20 0"/>
      <Object name="Body" slot="true"/>
    </Object>)");
  }

  Templates& templates = Shared<Templates>();
};

TEST_F(TemplateFiles, AnInstanceAndALiveCopyEachPointIntoThemselves) {
  // `tags` lists `Title` and then what is in `Body`, which is `One`, so `tags[1]` is the tag added
  // at the end. The `Edit` changes the `Title` that `Frame` made and ties its tap to `Flip`.
  templates.AddText("Hand", R"(<Frame title="Hi" width="900">
    <Param name="card" default="GoldCard"/>
    <Component class="$card" tags="Title Body/*">
      <links target="One" side="right"/>
      <links target="template:Frame"/>
      <motion class="Slide" speed="2.5"/>
    </Component>
    <Edit path="Title" pos="0 -10"><Tag onTap="Flip"/></Edit>
    <Tag name="One"/>
  </Frame>)");
  const auto first = Instantiate("Hand")->Get<Card>();
  // Changed after loading, so the copy must be taken from the live object and not from the
  // template.
  first->tags[1]->text = "changed while live";
  const auto copy = Instantiate(first);

  const Ref<Tag> title = copy->tags[0];
  EXPECT_EQ(title->GetObject().Path(), "Hand/Title");
  // The width of 900 less the inset of 20 on either side is 860, from -450 + 20 = -430. The title
  // hangs from the top at 300, so its bottom is 300 - 90 = 210, and the edited position lowers it
  // to 200.
  EXPECT_EQ(title->GetObject().WorldRect(), (Rect{{-430, 200}, {860, 90}}));
  EXPECT_EQ(title->text, "Hi!");
  EXPECT_EQ(title->color, Color::FromRgb(0x3a2466));
  EXPECT_EQ(copy->tags[1]->text, "changed while live");
  EXPECT_EQ(copy->links[0].target, copy->GetObject().Find("Body/One"));
  EXPECT_EQ(copy->links[0].side, Side::Right);
  // `Frame` was given no title here, so `$title!` is not written and the field keeps its default.
  EXPECT_EQ(Instantiate(copy->links[1].target)->GetInChildren<Tag>()->text, "unset");
  // An owned object is duplicated, so changing the copy's motion leaves the first one's alone.
  EXPECT_NE(copy->motion, first->motion);
  EXPECT_EQ(dynamic_cast<Slide&>(*copy->motion).speed, 2.5f);
  // The copy's event must call the copy's own `Flip`, not that of the object it was copied from.
  title->onTap.Emit();
  EXPECT_THAT((std::vector{first->flips, copy->flips}), ElementsAre(0, 1));
}

TEST(InspectorButtons, AMethodMarkedForTheInspectorKeepsItsButtonsNameInDerivedClasses) {
  const TypeInfo& type = TypeOf<GoldCard>();
  ASSERT_TRUE(type.FindMethod("Deal"));
  ASSERT_TRUE(type.FindMethod("Deal")->button);
  EXPECT_EQ(type.FindMethod("Deal")->button->Name(), "Deal again");
  EXPECT_FALSE(type.FindMethod("Flip")->button);
  // A copy of the attribute; renaming it must not reach the one kept in the type, as the last
  // check shows.
  InspectorButtonAttribute renamed = *type.FindMethod("Deal")->button;
  renamed.SetName("Deal");
  EXPECT_EQ(renamed.Name(), "Deal");
  EXPECT_EQ(TypeOf<Card>().FindMethod("Deal")->button->Name(), "Deal again");
}

// A tool walks a loaded field down to its texts, through records, lists, optional values and classes chosen by name,
// and meets each text under the marker of the field that holds it; a type's own marker holds for a list or an optional
// value of it too. Numbers and references hold no text.
TEST_F(TemplateFiles, AToolMeetsEachTextOfALoadedFieldUnderItsFieldsMarker) {
  templates.AddText("Signpost", R"(<Object>
    <Sign title="Hello" keys="a b" picture="art.sign" pictures="art.a art.b" cover="art.c" target="." count="3">
      <note key="n0"/><notes key="n1"/><notes key="n2"/><motion class="Badge" panel="Shop"/>
    </Sign>
  </Object>)");
  const Ref<Sign> sign = Instantiate("Signpost")->Get<Sign>();
  // Carries the marker of the current field along while descending. `WalkFields` sets it and
  // starts the walk, `Text` reads it, and `Record` calls `WalkFields` again for a nested type,
  // whose fields then set their own.
  struct Walker final : FieldWalker {
    void Text(std::string_view text) override {
      const auto kind = [](const FieldMarker& marker) -> std::string {
        if (const auto* key = std::get_if<LocalizationKeyAttribute>(&marker)) {
          return fmt::format("key of '{}' in {} lines", key->dictionaryName, key->textAreaHeight);
        }
        if (std::holds_alternative<PanelNameAttribute>(marker)) return "panel";
        return std::holds_alternative<AssetGuidToPathAttribute>(marker) ? "guid" : "plain";
      };
      seen.push_back(fmt::format("{}: {}", kind(marker), text));
    }
    void Record(const TypeInfo& type, void* record) override { WalkFields(type, record); }
    void WalkFields(const TypeInfo& type, void* self) {
      for (const FieldInfo& field : type.fields) {
        // Fields without texts, such as `count` and `target`, have no walk function to call.
        if (!field.walk) continue;
        // Must be set before the walk, which calls `Text` at once.
        marker = field.marker;
        field.walk(field.locate(self), *this);
      }
    }
    FieldMarker marker;
    std::vector<std::string> seen;
  } walker;
  // The cast gives the address of the whole object, which is what `locate` needs together with the
  // object's actual type.
  walker.WalkFields(sign->Type(), dynamic_cast<void*>(sign.Get()));
  // The list `a b` arrives as two texts under one marker. `cover` is an optional value and still
  // has the marker of `Picture`.
  EXPECT_THAT(walker.seen, ElementsAre("plain: Hello", "key of '' in 0 lines: a", "key of '' in 0 lines: b",
                                       "key of 'notes' in 3 lines: n0", "key of 'notes' in 3 lines: n1",
                                       "key of 'notes' in 3 lines: n2", "panel: Shop", "guid: art.sign", "guid: art.a",
                                       "guid: art.b", "guid: art.c"));
  EXPECT_EQ(sign->count, 3);
  EXPECT_EQ(sign->target, Ref<Object>(&sign->GetObject()));
}

// An element in each of `depth` elements, on one line.
std::string Nested(int depth, const std::string& innermost = "") {
  // A depth of 0 gives `innermost` alone, which the test of nested templates relies on.
  std::string xml;
  for (int i = 0; i < depth; ++i) xml += "<Object name='o'>";
  xml += innermost;
  for (int i = 0; i < depth; ++i) xml += "</Object>";
  return xml;
}

TEST_F(TemplateFiles, AFaultNamesItsFileAndLine) {
  // With the `<Object>` that the loop puts around it, this is one element deeper than allowed.
  const std::string tooDeep = Nested(TemplateFile::kDeepestElement);
  // Pairs a faulty line with the start of its message. Two cases expect their own template's name,
  // `Bad6` and `Bad9`, which comes from their position, so a case put in before them shifts those
  // numbers.
  const std::pair<const char*, const char*> cases[] = {
      {"<Tag colour='#fff'/>", "colour: Tag has no such field"},
      {"<Tag color='red'/>", "color: 'red' is not a colour"},
      {"<Frame name='F' titel='x'/>", "titel: no parameter or field"},
      {"<Frame/>", "Frame: no such component; an instance of a template needs a name"},
      {"<Knob name='K'/>", "Knob: no such component or template"},
      {"<GoldCard tags='Missing'/>", "tags: there is no object 'Missing'"},
      {"<GoldCard tags='.'/>", "tags: 'Bad6' has no Tag"},
      {"<GoldCard motion='Spin'/>", "motion: 'Spin' is not a known Motion"},
      {"<GoldCard><links side='up'/></GoldCard>", "side: 'up' is not one of: left right"},
      {"<GoldCard><links target='template:Bad9'/></GoldCard>", "target: Bad9 contains itself"},
      {"<Frame name='A'/><Frame name='B'/><GoldCard tags='Title'/>", "tags: 'Title' could be"},
      {"<Tag onTap='Fold'/>", "onTap: no component declares"},
      {"<Tag text='$nobody'/>", "Tag: there is no parameter or constant"},
      {"<Tag style='loud'/>", "Tag: there is no style 'loud'"},
      {"<Object name='O' size='1 2 3'/>", "size: '1 2 3' is not 2 numbers"},
      {"<Object name='O' size='nan 1'/>", "size: 'nan' is not a finite number"},
      {"<Object name='O' rotation='-inf'/>", "rotation: '-inf' is not a finite number"},
      {"<Tag color='#ffffff infinity'/>", "color: 'infinity' is not a finite number"},
      {"<GoldCard><motion class='Slide' speed='NAN'/></GoldCard>", "speed: 'NAN' is not a finite number"},
      {"<Tag text=unquoted/>", "Error parsing"},
      {tooDeep.c_str(), "elements nest deeper than 64 here"},
  };
  for (int number = 0; const auto& [line, problem] : cases) {
    const std::string name = fmt::format("Bad{}", number++);
    // The faulty text goes on the second line, which is why each message is expected at `:2:`.
    templates.AddText(name, fmt::format("<Object>\n{}\n</Object>", line));
    EXPECT_THAT([&] { Instantiate(name); }, ThrowsMessage<DataError>(HasSubstr(name + ".xml:2: " + problem)));
  }
  // Parts built before a fault was found must be gone again.
  EXPECT_EQ(world->ObjectCount(), 0);
}

// A file that names one class twice on one object, by an element's tag, its children or Edits, would have the second
// merged into the first without a word; an instance, an Edit and a derived template still change, once, what their
// template made.
TEST_F(TemplateFiles, AComponentThatOneFileNamesTwiceIsRefusedWithBothLines) {
  // This `Badge` is a template and has nothing to do with the `Motion` class of that name.
  templates.AddText("Badge", "<Tag text='badge'/>");
  templates.AddText("Derived", "<Badge><Tag color='#000000'/></Badge>");
  templates.AddText("Changed", R"(<Object>
    <Badge name='B' text='given'><Tag color='#ffffff'/></Badge>
    <Frame name='F'><Edit path='Title'><Tag text='edited'/></Edit></Frame>
    <Badge name='E'/>
    <Edit path='E'><Tag text='edited'/></Edit>
    <Derived name='D'><Tag text='derived'/></Derived>
  </Object>)");
  const Ref<Object> changed = Instantiate("Changed");
  const std::vector<Ref<Tag>> badge = changed->Find("B")->GetAll<Tag>();
  // One `Tag` shows that the change went into the template's component instead of adding a second.
  ASSERT_EQ(badge.size(), 1);
  EXPECT_EQ(badge[0]->text, "given");
  EXPECT_EQ(badge[0]->color, Color::FromRgb(0xffffff));
  for (const char* path : {"F/Title", "E"}) {
    const std::vector<Ref<Tag>> edited = changed->Find(path)->GetAll<Tag>();
    ASSERT_EQ(edited.size(), 1) << path;
    EXPECT_EQ(edited[0]->text, "edited") << path;
  }
  // Two changes in a row, from `Derived` and from this use, are fine because each stands in a file
  // of its own.
  const std::vector<Ref<Tag>> derived = changed->Find("D")->GetAll<Tag>();
  ASSERT_EQ(derived.size(), 1);
  EXPECT_EQ(derived[0]->text, "derived");

  // The problem is joined to the file's name, so it starts with the line of the second mention and
  // ends with that of the first. The third case names `Twice2`, its own position in this list.
  const std::pair<const char*, const char*> cases[] = {
      {"<Object name='O'>\n<Tag/>\n<Tag text='x'/>\n</Object>", ":3: Tag: 'O' has this component already, from line 2"},
      {"<Tag name='T'>\n<Tag text='x'/>\n</Tag>", ":2: Tag: 'T' has this component already, from line 1"},
      {"<Object>\n<Component class='GoldCard'/>\n<GoldCard/>\n</Object>",
       ":3: GoldCard: 'Twice2' has this component already, from line 2"},
      {"<Object>\n<Badge name='B'>\n<Tag/>\n<Tag/>\n</Badge>\n</Object>",
       ":4: Tag: 'B' has this component already, from line 3"},
      {"<Frame name='F'>\n<Edit path='Title'>\n<Tag/>\n\n<Tag/>\n</Edit>\n</Frame>",
       ":5: Tag: 'Title' has this component already, from line 3"},
      // Repeats through Edits of one file, each Edit of which names the component once.
      {"<Object>\n<Badge name='B'>\n<Tag/>\n</Badge>\n<Edit path='B'>\n<Tag/>\n</Edit>\n</Object>",
       ":6: Tag: 'B' has this component already, from line 3"},
      {"<Frame name='F'>\n<Edit path='Title'>\n<Tag/>\n</Edit>\n<Edit path='Title'>\n<Tag/>\n</Edit>\n</Frame>",
       ":6: Tag: 'Title' has this component already, from line 3"},
      {"<Object>\n<Tag name='X'/>\n<Edit path='X'>\n<Tag/>\n</Edit>\n</Object>",
       ":4: Tag: 'X' has this component already, from line 2"},
  };
  for (int number = 0; const auto& [xml, problem] : cases) {
    const std::string name = fmt::format("Twice{}", number++);
    templates.AddText(name, xml);
    EXPECT_THAT([&] { Instantiate(name); }, ThrowsMessage<DataError>(HasSubstr(name + ".xml" + problem)));
  }
}

// A style may include others, which may include others in turn: fifteen styles that each include the next four times
// would apply a billion styles to one element.
TEST_F(TemplateFiles, StylesThatIncludeOneAnotherOverAndOverAreRefused) {
  // Style `s0` includes `s1` four times, and so on down to `s15`, the only one that sets a field.
  std::string styles = "<Styles>\n";
  for (int i = 0; i < 15; ++i) {
    styles += fmt::format("<Style name='s{0}' style='s{1} s{1} s{1} s{1}'/>\n", i, i + 1);
  }
  templates.AddText("many.styles", styles + "<Style name='s15' text='deep'/>\n</Styles>");
  templates.AddText("Few", "<Object>\n<Tag name='T' style='s13'/>\n</Object>");
  // `s13` applies itself, `s14` four times and `s15` sixteen times: 1 + 4 + 16 = 21, below the
  // limit of 64.
  EXPECT_EQ(Instantiate("Few")->GetInChildren<Tag>()->text, "deep") << "21 styles in all";
  templates.AddText("Many", "<Object>\n<Tag name='T' style='s0'/>\n</Object>");
  EXPECT_THAT(
      [&] { Instantiate("Many"); },
      ThrowsMessage<DataError>(HasSubstr("Many.xml:2: Tag: more than 64 styles, with those that they include")));
}

int CountObjects(const Object& object) {
  // Starts at 1 for the object itself, then adds what each child counts for its own branch.
  int objects = 1;
  for (const Ref<Object>& child : object.Children()) objects += CountObjects(*child);
  return objects;
}

// Ten uses of a template that holds ten uses of the next, eight times over, are a hundred million objects from a few
// hundred bytes. The game's largest template builds fewer than a thousand.
TEST_F(TemplateFiles, TemplatesThatMultiplyIntoTooManyObjectsAreRefused) {
  // Makes `Many0` to `Many7`, each with ten uses of the next on its second line, where the error
  // is then expected.
  for (int i = 0; i < 8; ++i) {
    std::string uses;
    for (int use = 0; use < 10; ++use) uses += fmt::format("<Many{} name='u{}'/>", i + 1, use);
    templates.AddText(fmt::format("Many{}", i), "<Object>\n" + uses + "\n</Object>");
  }
  templates.AddText("Many8", "<Object/>");
  // One root, then 10, 100 and 1000 uses of the next three templates. Starting at `Many4` adds a
  // further level of 10000 and still stays below 20000.
  EXPECT_EQ(CountObjects(*Instantiate("Many5")), 1111);
  EXPECT_EQ(CountObjects(*Instantiate("Many4")), 11111) << "each use of a template is one object";
  // The two trees built above may still be alive, so the count is compared with this one and not
  // with zero.
  const int before = world->ObjectCount();
  EXPECT_THAT(
      [&] { Instantiate("Many0"); },
      ThrowsMessage<DataError>(HasSubstr("Many7.xml:2: Many8: more than 20000 objects, with the templates they use")));
  EXPECT_EQ(world->ObjectCount(), before) << "nothing of it is left";
}

// Each file is shallow, but a bundle's templates can use one another, each at its deepest, or each in the next: a
// chain that a game's templates come nowhere near is refused where it goes too deep, and nothing of it is left.
TEST_F(TemplateFiles, TemplatesThatUseOneAnotherTooDeeplyAreRefusedWhereTheyDo) {
  struct Case {
    const char* prefix;
    int templates;
    int depth;            // of each template's objects
    const char* problem;  // empty when it builds
  };
  // `Wide` chains 60 templates, within the 64 allowed, and `Long` exceeds that with 70. `Tall`
  // stacks 4 × 60 = 240 objects, within 256, while `Taller` reaches 5 × 60 = 300 although its
  // chain is short.
  for (const Case& c : {Case{"Wide", 60, 1, ""}, Case{"Long", 70, 1, "is used within 64 other templates"},
                        Case{"Tall", 4, 60, ""}, Case{"Taller", 5, 60, "objects nest deeper than 256 here"}}) {
    for (int i = 0; i < c.templates; ++i) {
      // The last template of a chain uses no other, so the chain ends there.
      const std::string next = i + 1 < c.templates ? fmt::format("<{}{} name='next'/>", c.prefix, i + 1) : "";
      // The outer `<Object>` is the first of `depth` objects, so `Nested` adds one fewer. The next
      // template sits in the innermost, which makes the depths add up.
      templates.AddText(fmt::format("{}{}", c.prefix, i), "<Object>\n" + Nested(c.depth - 1, next) + "\n</Object>");
    }
    const std::string first = std::string(c.prefix) + "0";
    if (*c.problem == '\0') {
      // Destroyed at once, so that the count below is zero after a successful build too.
      EXPECT_NO_THROW(Instantiate(first)->DestroyNow()) << c.prefix;
    } else {
      EXPECT_THAT([&] { Instantiate(first); }, ThrowsMessage<DataError>(HasSubstr(c.problem))) << c.prefix;
    }
    EXPECT_EQ(world->ObjectCount(), 0) << c.prefix;
  }
}

}  // namespace
}  // namespace zembrel
