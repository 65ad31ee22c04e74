#include "engine/canvas/input_field.h"

#include "engine/canvas/camera.h"
#include "engine/canvas/edit_marks.h"
#include "engine/canvas/input.h"
#include "engine/canvas/keyboard.h"
#include "engine/canvas/keyboard_box.h"
#include "engine/canvas/text.h"
#include "engine/core/unicode.h"
#include "support/engine/engine_test.h"

namespace zembrel {
namespace {

using testing::ElementsAre;

class InputFieldTest : public test::EngineTest {
 protected:
  InputFieldTest() {
    keyboard.readClipboard = [this] { return clipboard; };
    keyboard.writeClipboard = [this](const std::string& text) { clipboard = text; };
  }

  void MakeField(const std::string& attributes = "") {
    field = Build(R"(<Canvas><Image name="Field" size="400 100">
      <InputField textComponent="Text" placeholder="Hint" )" +
                  attributes + R"(/>
      <Text name="Hint"/><Text name="Text" anchor="fill" align="left"/>
    </Image></Canvas>)")
                ->GetInChildren<InputField>();
    label = field->GetObject().Find("Text")->Get<Text>();
  }

  // Steps are separated by "|". One in braces is a key, with "^" for Control and "+" for Shift; any other is typed.
  void Perform(std::string_view steps) {
    for (const std::string& step : Split(steps, '|')) {
      if (!step.starts_with('{')) {
        keyboard.Type(step);
        continue;
      }
      const size_t name = step.find_first_not_of("{^+");
      keyboard.Key(step.substr(name, step.size() - name - 1), step.find('+') < name, step.find('^') < name);
    }
  }

  void Tap(Vec2 point) {
    Shared<Input>().PointerDown(0, point);
    Shared<Input>().PointerUp(0, point);
    Frames(2);
  }

  Keyboard& keyboard = Shared<Keyboard>();
  std::string clipboard;
  Ref<InputField> field;
  Ref<Text> label;
};

// One character of 81 UTF-16 units, far wider than a field.
std::string JoinedRun() {
  std::string run;
  for (int i = 0; i < 40; ++i) run += "👨‍";
  return run + "👨";
}

TEST_F(InputFieldTest, EditsByWholeCharactersWithinItsLimit) {
  const struct {
    std::string attributes;
    std::string steps;
    std::string text;
  } cases[] = {
      {"", "ac|{left}|b|{home}|{delete}|{end}|d", "bcd"},
      {"", "a👨‍👩‍👧e\u0301|{backspace}|{backspace}", "a"},
      {"", "one two|{^backspace}|{+home}|x", "x"},
      {"", "ab|{^a}|{^x}|{^v}|{^v}", "abab"},
      {"", "a\r\nb\x01", "a b"},
      {"", "אב|{right}|ג", "אגב"},
      {R"(characterLimit="4")", "a😀😀|b|c", "a😀b"},
      {R"(characterLimit="3" text="abc")", "{+left}|xyz", "abx"},
      {R"(content="integer")", "-1a2", "12"},
      {R"(multiLine="true")", "ab|{+return}|cd|{up}|x|{down}|y", "abx\ncdy"},
      // A character wider than the field, as a long run of joined emoji, stays where it was typed for the caret.
      {R"(multiLine="true")", "ab|{+return}|" + JoinedRun() + "|{up}|x", "abx\n" + JoinedRun()},
  };
  for (const auto& [attributes, steps, text] : cases) {
    MakeField(attributes);
    field->Activate();
    Perform(steps);
    EXPECT_EQ(field->GetText(), text) << steps;
  }
}

// Only the field keeps it: a label that shows what a player typed, in the same order but not to be edited (a chat
// text), gives it the ellipsis within its width as any label that wraps does.
TEST_F(InputFieldTest, OnlyTheFieldKeepsACharacterWiderThanItsLine) {
  MakeField(R"(multiLine="true")");
  field->SetText(JoinedRun());
  const Ref<Text> typed =
      Build(R"(<Canvas><Text name="Typed" size="400 0" order="logical" overflow="overflow"/></Canvas>)")
          ->GetInChildren<Text>();
  typed->SetText(JoinedRun());
  EXPECT_FALSE(label->Layout().truncated);
  EXPECT_TRUE(typed->Layout().truncated);
  EXPECT_LE(typed->Layout().bounds.size.x, 400);
}

TEST_F(InputFieldTest, TheFocusComesWithAPressAndGoesWithEnterAPressElsewhereOrHiding) {
  MakeField(R"(text="b")");
  std::vector<std::string> events;
  const auto record = [&](std::string kind) {
    return [&, kind](const std::string& text) { events.push_back(kind + text); };
  };
  field->onValueChanged.Subscribe(field.Get(), record("changed "));
  field->onSubmit.Subscribe(field.Get(), record("submit "));
  field->onEndEdit.Subscribe(field.Get(), record("end "));

  Tap({345, 960});
  Perform("a|{return}|lost");
  EXPECT_FALSE(keyboard.Key("d"));
  Tap({700, 960});
  Tap({100, 100});
  field->SetText("ab");
  field->SetText("");
  EXPECT_TRUE(field->Placeholder()->IsActive());
  field->Activate();
  field->GetObject().SetActive(false);
  EXPECT_FALSE(keyboard.WantsText());
  EXPECT_THAT(events, ElementsAre("changed ab", "submit ab", "end ab", "end ab", "changed ", "end "));
}

TEST_F(InputFieldTest, AListenerMayRewriteTheTextOrDestroyTheField) {
  MakeField();
  field->AddValidator([](char32_t typed) { return typed == U'!' ? 0 : typed; });
  field->onValueChanged.Subscribe(field.Get(),
                                  [&](const std::string& text) { field->SetText(ReplaceAll(text, "_", "")); });
  field->onSubmit.Subscribe(field.Get(), [&] { field->GetObject().DestroyNow(); });
  field->Activate();
  Perform("ad|{left}|b_!|c");
  EXPECT_EQ(field->GetText(), "abcd");
  Perform("{return}|x");
  EXPECT_FALSE(field);
}

TEST_F(InputFieldTest, AnInputMethodsDraftIsShownButIsNotTheText) {
  MakeField();
  field->Activate();
  keyboard.Compose("にほ");
  Perform("{return}");
  EXPECT_EQ(label->GetText(), "にほ");
  EXPECT_EQ(field->GetText(), "");
  Perform("日本");
  EXPECT_EQ(label->GetText(), "日本");
}

TEST_F(InputFieldTest, APasswordIsNeitherShownNorCopiedAndTheCaretStaysInView) {
  MakeField(R"(content="password")");
  field->Activate();
  Perform(std::string(60, 's'));
  EXPECT_NEAR(keyboard.CaretRect().min.x, 740, 1);
  Perform("{^a}|{^c}|{home}");
  EXPECT_NEAR(keyboard.CaretRect().min.x, 340, 1);
  EXPECT_EQ(clipboard, "");
  EXPECT_THAT(label->GetText(), testing::Not(testing::HasSubstr("s")));
}

// A box that holds two and a half lines: scrolled to the caret by the pixel, it would show its top line cut in half.
TEST_F(InputFieldTest, AMultiLineFieldScrollsByWholeLinesAndKeepsTheCaretInView) {
  const struct {
    std::string steps;
    int firstWholeLine;
  } cases[] = {
      {"a|{+return}|b", 0},
      {"a|{+return}|b|{+return}|c", 1},
      {"a|{+return}|b|{+return}|c|{+return}|d", 2},
      {"a|{+return}|b|{+return}|c|{+return}|d|{up}|{up}", 1},
      {"a|{+return}|b|{+return}|c|{+return}|d|{up}|{up}|{up}", 0},
  };
  for (const TextAlign align : {TextAlign::TopLeft, TextAlign::Left}) {
    for (const auto& [steps, firstWholeLine] : cases) {
      MakeField(R"(multiLine="true")");
      label->SetAlign(align);
      label->GetObject().SetSizeDelta({0, 25});
      field->Activate();
      Perform(steps);
      Frames(1);
      const Object& box = label->GetObject();
      const float top = box.LocalRect().Max().y;
      const float bottom = box.LocalRect().min.y;
      const float shift = box.Get<EditMarks>()->Scroll().y;
      const auto& lines = label->Layout().lines;
      const auto below = [&](const TextLine& line) { return line.rect.Max().y + shift < top + 0.5f; };
      EXPECT_EQ(std::ranges::find_if(lines, below) - lines.begin(), firstWholeLine) << steps;
      if (firstWholeLine > 0) EXPECT_NEAR(lines[firstWholeLine].rect.Max().y + shift, top, 0.5f) << steps;
      const Rect caret = keyboard.CaretRect();
      for (const Vec2& corner : {caret.min, caret.Max()}) {
        const float y = ScreenToLocal(box, corner).y;
        EXPECT_TRUE(y > bottom - 0.5f && y < top + 0.5f) << steps;
      }
      // Nothing of a line above the view is drawn, not even where the clip leaves room for the first line's ascents.
      for (const Quad& quad : label->GetMesh()) {
        EXPECT_LT((quad.corners[0].position.y + quad.corners[2].position.y) / 2, top) << steps;
      }
    }
  }
}

// The marks above the first line rise past the box's top into the clip's room for them, as the descents of the line
// above would: scrolled down, the box draws all of the line at its top and nothing of the one above.
TEST_F(InputFieldTest, AMultiLineFieldScrolledDownDrawsTheMarksOfItsTopLine) {
  const std::string line = "قُلْ لِّي";
  const auto quads = [&](std::string_view steps) {
    MakeField(R"(multiLine="true")");
    label->GetObject().SetSizeDelta({0, 25});
    field->Activate();
    Perform(fmt::format("{0}|{{+return}}|{0}|{{+return}}|{0}|{{+return}}|{0}|{1}", line, steps));
    Frames(1);
    return std::ssize(label->GetMesh()) - 1;  // less the caret
  };
  const auto perLine = quads("{up}|{up}|{up}") / 4;
  const struct {
    std::string steps;
    int topLine;
  } cases[] = {{"{up}|{up}", 1}, {"", 2}};
  for (const auto& [steps, topLine] : cases) EXPECT_EQ(quads(steps), (4 - topLine) * perLine) << steps;

  // Nor is the shading of a selection drawn over the lines above.
  quads("{^a}");
  const float top = label->GetObject().LocalRect().Max().y;
  for (const Quad& quad : label->GetMesh()) {
    if (!quad.texture) EXPECT_LT(quad.corners[0].position.y, top);
  }
}

TEST_F(InputFieldTest, TheKeyboardBoxIsModalAndEndsOnce) {
  MakeField();
  const auto sent = KeyboardBox::Open({.characterLimit = 4, .multiLine = true});
  Perform("a|{+return}|bcdef");
  EXPECT_EQ(sent->status, KeyboardStatus::Visible);
  Perform("{return}");
  Frames();
  EXPECT_EQ(sent->status, KeyboardStatus::Done);
  EXPECT_EQ(sent->text, "a\nbc");

  const auto replaced = KeyboardBox::Open({});
  const auto tapped = KeyboardBox::Open({.text = "hi"});
  Tap(ScreenPosition(*World::Current().FindByName("Counter")));
  Perform("!");
  Tap(ScreenRect(*World::Current().FindByName("Send")).Center());
  EXPECT_EQ(replaced->status, KeyboardStatus::Canceled);
  EXPECT_EQ(tapped->status, KeyboardStatus::Done);
  EXPECT_EQ(tapped->text, "hi!");

  const auto dismissed = KeyboardBox::Open({});
  Tap(ScreenPosition(field->GetObject()));
  EXPECT_EQ(dismissed->status, KeyboardStatus::Canceled);
  EXPECT_FALSE(field->IsFocused());

  KeyboardBox::Open({});
  Frames(2);
  EXPECT_FALSE(keyboard.WantsText());
}

}  // namespace
}  // namespace zembrel
