/*
 * Sends text commands to the game over one hand-built screen and checks which objects they reach
 * and what they report. The fixture lays out ways in which an object can be out of a player's
 * reach: disabled, covered, inactive or off the screen. Each button appends its object's name to
 * one string, which shows what was clicked and in which order. The last test runs a whole script
 * from a stream instead.
 */
#include "engine/assets/bitmap.h"
#include "engine/canvas/button.h"
#include "engine/canvas/input_field.h"
#include "engine/canvas/text.h"
#include "engine/host/application.h"
#include "support/journey/journey_test.h"

namespace zembrel {
namespace {

using test::Json;
using testing::HasSubstr;
using testing::ThrowsMessage;

class DriverInput : public test::JourneyTest {
 protected:
  // Window covers the middle of Mask, and Cover, the later sibling at the same place, lies on top
  // of Covered.
  DriverInput() {
    const Ref<Object> screen = Build(R"(
      <Object>
        <Canvas/>
        <Image name="Mask" anchor="fill" color="#ff0000"><Button/></Image>
        <Image name="Window" size="800 800">
          <Image name="Row" pos="0 300"><Button/><Text name="Label" text="first"/></Image>
          <Image name="Row" pos="0 200"><Button interactable="false"/></Image>
          <Image name="Covered" pos="0 -200"><Button/></Image>
          <Image name="Cover" pos="0 -200"/>
          <Image name="Hidden" active="false"/>
          <Image name="Far Away" pos="5000 0"/>
          <Text name="Long" text="a label far too long for its place" wrap="false" pos="0 -320" size="120 50"/>
          <Image name="Field" size="600 100"><InputField textComponent="Typed"/><Text name="Typed" anchor="fill"/></Image>
        </Image>
      </Object>)");
    screen->SetName("Screen");
    for (const Ref<Button>& button : screen->GetAllInChildren<Button>()) {
      button->onClick.Subscribe(button.Get(), [this, button] { clicked += button->GetObject().Name(); });
    }
    Frames();
  }

  std::string clicked;
};

TEST_F(DriverInput, OnlyWhatAPlayerCouldTapResponds) {
  const std::pair<const char*, const char*> cases[] = {
      {"Row[0]", "Row"}, {"Row", "Row"}, {"Label", "Row"}, {"Window/Row[1]", ""}, {"Covered", ""}, {"Mask", "Mask"},
  };
  for (const auto& [path, expected] : cases) {
    Drive("tap {}", path);
    EXPECT_EQ(std::exchange(clicked, ""), expected) << path;
  }
  // Field has no Button and is listed all the same; the disabled Row[1] and Covered are left out.
  EXPECT_EQ(Drive("buttons"), Json({"Screen/Mask", "Screen/Window/Row[0]", "Screen/Window/Field"}));
}

TEST_F(DriverInput, APathMustFitOneActiveObject) {
  // While Row[1] is disabled, "Row" means the first row, as in the test above. Once both can be
  // tapped the name is ambiguous, and the error names Row[1].
  Find("Row[1]")->Get<Button>()->SetInteractable(true);
  EXPECT_THAT([&] { Drive("tap Row"); }, ThrowsMessage<KeyNotFound>(HasSubstr("Screen/Window/Row[1]")));
  EXPECT_THROW(Drive("tap Hidden"), KeyNotFound);
  // The tail of "Mask" is not enough: a path matches whole names.
  EXPECT_THROW(Drive("tap ask"), KeyNotFound);
  // A drag accepts an object off the screen; the quotes keep its two words one argument.
  EXPECT_NO_THROW(Drive(R"(drag "Far Away" 10 -10)"));
}

TEST_F(DriverInput, TheTreeListsWhatIsOnTheScreen) {
  // The screen's centre is (540, 960) and Row sits 300 above it, 100 by 100, so its corner is at
  // 540 - 50 = 490 and 960 + 300 - 50 = 1210.
  EXPECT_EQ(Drive("tree Row[0]"), Json::parse(R"([
    {"path": "Screen/Window/Row[0]", "rect": [490, 1210, 100, 100], "text": "", "tappable": true},
    {"path": "Screen/Window/Row[0]/Label", "rect": [490, 1210, 100, 100], "text": "first", "tappable": false}])"));
  EXPECT_THAT(Drive("tree").dump(), testing::Not(testing::ContainsRegex("Hidden|Far Away")));
}

TEST_F(DriverInput, CutNamesTheVisibleLabelsThatDidNotFit) {
  EXPECT_EQ(Drive("cut"), Json({"Screen/Window/Long"}));
  Find("Long")->Get<Text>()->SetText("fits");
  EXPECT_EQ(Drive("cut"), Json::array());
}

// Whether it shrank to fit or its object is scaled down, a label is measured as it is drawn.
TEST_F(DriverInput, SmallNamesTheVisibleLabelsDrawnUnderTheSmallestType) {
  const Json shrunk = Drive("small");
  ASSERT_EQ(shrunk.size(), 1);
  EXPECT_EQ(shrunk[0]["path"], "Screen/Window/Long");
  EXPECT_EQ(shrunk[0]["size"], 22);
  Find("Long")->Get<Text>()->SetText("fits");
  EXPECT_EQ(Drive("small"), Json::array());
  Find("Window")->SetLocalScale(0.7f);
  Frames();
  const Json scaled = Drive("small");
  ASSERT_EQ(scaled.size(), 2);
  EXPECT_EQ(scaled[1], Json::parse(R"({"path": "Screen/Window/Long", "text": "fits", "size": 31})"));
}

TEST_F(DriverInput, TypingNeedsAFieldAndReachesTheClipboard) {
  EXPECT_THROW(Drive("type lost"), InvalidOperation);
  for (const char* command : {"tap Field", "type two  words!", "key backspace", "key ctrl+a", "key ctrl+c"}) {
    Drive("{}", command);
  }
  // The double space survives, backspace took the exclamation mark, and select-all with copy takes
  // the rest.
  EXPECT_EQ(Shared<VirtualDesktop>().clipboard, "two  words");
}

TEST_F(DriverInput, TheMonkeyFindsButtonsAndAShotShowsTheScreen) {
  Drive("monkey 20");
  EXPECT_THAT(clicked, HasSubstr("Row"));
  const std::string file = DataPath() / "shot.png";
  Drive("shot {} 108", file);
  const Bitmap shot = LoadPng(file);
  // A width of 108 is a tenth of 1080, so the height is a tenth of 1920; near the corner just the
  // red Mask shows.
  EXPECT_EQ(shot.height, 192);
  EXPECT_EQ(shot.At(2, 2), (Rgba8{255, 0, 0, 255}));
}

// A line source that is never at its end, like a client that keeps its pipe open: past its lines a read would block,
// so reading on is a fault that the test records.
class OpenInput : public std::streambuf {
 public:
  explicit OpenInput(std::string lines) : lines(std::move(lines)) {
    // The get area points into the member, so that string must not change afterwards; without
    // "this" the name would mean the parameter, already moved from.
    setg(this->lines.data(), this->lines.data(), this->lines.data() + this->lines.size());
  }
  bool blocked = false;

 protected:
  // Runs once the get area is used up. Returning end of file lets a reader that does go on stop
  // instead of hanging the test.
  int_type underflow() override {
    blocked = true;
    return traits_type::eof();
  }

 private:
  std::string lines;
};

TEST_F(DriverInput, AGameThatQuitsByItselfEndsTheScriptWithoutWaitingForMoreInput) {
  const Ref<Button> mask = Find("Mask")->Get<Button>();
  mask->onClick.Subscribe(mask.Get(), [] { Shared<Application>().quitRequested = true; });
  OpenInput source("tap Row\ntap Mask\n");
  std::istream input(&source);
  std::ostringstream output;
  const drive::ScriptOutcome outcome = drive::RunScript(GetHost(), input, output);
  // The flag lives in the shared Application and would outlast the script.
  Shared<Application>().quitRequested = false;
  EXPECT_FALSE(source.blocked);
  EXPECT_TRUE(outcome.quitByItself);
  EXPECT_EQ(clicked, "RowMask");
  // One reply for each of the two taps, the one that quits included.
  EXPECT_EQ(std::ranges::count(output.str(), '\n'), 2);
}

}  // namespace
}  // namespace zembrel
