#include <fmt/format.h>

#include <fstream>
#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/canvas/text.h"
#include "engine/host/stored_settings.h"
#include "frame/frame_conf.h"
#include "frame/i18n.h"
#include "frame/res_loader.h"
#include "frame/ui_frame.h"
#include "os/temp_folder.h"
#include "services/roads/start_scene.h"
#include "services/text/arabic_reverser.h"
#include "support/engine/engine_test.h"

namespace zembrel::frame {
namespace {

using testing::ElementsAre;
using testing::HasSubstr;

// A mounted folder with the frame's texts and configuration, and a resource table that lists them.
class FrameTexts : public test::EngineTest {
 protected:
  FrameTexts() {
    Write("frametest/English.json", R"({"start": "Start", "score": "Score {0}", "menu": {"back": "Back"},
                                         "spaced key": "Spaced", "unset": null, "levels": ["One", "Two"],
                                         "lives": 3})");
    Write("frametest/Chinese.json", R"({"start": "开始"})");
    Write("frametest/Arabic.json", R"({"start": "ابدأ اللعب"})");
    Write("frametest/FrameConf.json", "");
    Shared<Assets>().Mount(folder.Path());
    TypesPathsNames::Use(TypesPathsNames::FromJson(R"({"typeList": [
      {"type": "I18N", "relaPaths": ["frametest"], "referNames": ["0/English.json", "0/Chinese.json", "0/Arabic.json"]},
      {"type": "Config", "relaPaths": ["frametest"], "referNames": ["0/FrameConf.json"]}]})"));
    roads::StartScene& scene = Shared<roads::StartScene>();
    scene.frameConf = R"({"I18N": {"standardTypes": ["English", "Chinese", "Japanese", "Arabic"]}, "UiFrame": {"a": 1},
                          "Count": 3, "List": [1], "Panels": [{"x": 1}, {"y": {"z": 2}}]})";
    scene.useStreaming = true;  // with an empty downloaded copy, so the built-in one serves
  }
  void Write(const std::string& path, const std::string& text) {
    std::filesystem::create_directories((folder.Path() / path).parent_path());
    std::ofstream(folder.Path() / path) << text;
  }
  Ref<Text> Label(const std::string& xml) { return Build(xml)->Get<Text>(); }

  os::TempFolder folder;
};

TEST_F(FrameTexts, ConfigurationSectionsReachTheirFirstListenerOnEveryReload) {
  std::vector<std::string> heard;
  const auto listener = [&](const char* who) {
    return [&heard, who](const nlohmann::ordered_json* section) {
      heard.push_back(std::string(who) + (section ? section->dump() : "-"));
    };
  };
  FrameConf& conf = FrameConf::Its();
  conf.Use("UiFrame", listener("first"));
  conf.Use("UiFrame", listener("second"));
  conf.Use("Count", listener("count"));
  conf.Use("List", listener("list"));
  // Section paths are read paths: names joined by dots, positions in brackets.
  conf.Use("Panels[1].y", listener("panel"));
  EXPECT_THAT(heard, ElementsAre("first{\"a\":1}", "second{\"a\":1}", "count-", "list-", "panel{\"z\":2}"));

  heard.clear();
  conf.GetFrameConfObject(true);
  EXPECT_THAT(heard, ElementsAre("first{\"a\":1}", "count-", "list-", "panel{\"z\":2}"));

  heard.clear();
  FrameConf::RefreshOnNextUse();
  FrameConf::Its().GetFrameConfObject(true);
  EXPECT_TRUE(heard.empty());
}

// An update brings the frame's configuration and texts: one that came damaged (not JSON, not an object, nested past
// what a reader can walk) must not keep the game on its loading screen. It is logged, and what the frame had serves.
TEST_F(FrameTexts, ADamagedDownloadedConfigurationOrLanguageIsLoggedAndWhatTheFrameHadServes) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  for (const std::string& damaged : {std::string("{\"I18N\": "), std::string("[1, 2]"), deep}) {
    Write("frametest/FrameConf.json", damaged);
    Write("frametest/Chinese.json", damaged);
    FrameConf::RefreshOnNextUse();
    I18N::RefreshOnNextUse();
    const Ref<Text> start = Label(R"(<Text><frame.I18N key="start"/></Text>)");
    Frames(1);
    EXPECT_EQ(FrameConf::Its().GetFrameConfObject().at("UiFrame").dump(), R"({"a":1})") << damaged;
    EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("FrameConf.json"))) << damaged;
    EXPECT_EQ(start->GetText(), "Start") << damaged;

    I18N::ChangeLanguage("Chinese");
    EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre(HasSubstr("Chinese"))) << damaged;
    EXPECT_EQ(start->GetText(), "Start") << damaged;
    EXPECT_EQ(I18N::GetTextBy("menu.back", {}), "Back") << damaged;
    I18N::ChangeLanguage("English");
  }
}

// A downloaded configuration can be a sound object whose members are of the wrong kind: the UI frame's flag is then
// unset, rather than stopping the frame when it first opens a screen.
TEST_F(FrameTexts, ADownloadedUiFrameFlagOfAnotherKindCountsAsUnset) {
  for (const auto& [flag, underCanvas] : {std::pair{"true", true},
                                          {"false", false},
                                          {"1", false},
                                          {"\"true\"", false},
                                          {"null", false},
                                          {"[true]", false}}) {
    Write("frametest/FrameConf.json", fmt::format(R"({{"UiFrame": {{"parentIsCanvas": {}}}}})", flag));
    FrameConf::RefreshOnNextUse();
    UiFrame::RefreshOnNextUse();
    UiFrame& frame = UiFrame::Its();
    ASSERT_TRUE(frame.UIParent) << flag;
    EXPECT_EQ(frame.UIParent->Name(), underCanvas ? "Canvas" : "UIParent") << flag;
  }
}

TEST_F(FrameTexts, ALabelShowsItsKeysTextInTheCurrentLanguageOrItsOwnFallback) {
  struct Case {
    const char* label;
    const char* shows;
    bool logged = false;
  };
  for (const Case& c : {
           Case{R"(<Text text="start"><frame.I18N/></Text>)", "Start"},  // the design-time text is the key
           Case{R"(<Text><frame.I18N key="score" placeholders="7"/></Text>)", "Score 7"},
           Case{R"(<Text><frame.I18N key="score"/></Text>)", "Score {0}"},
           Case{R"(<Text><frame.I18N key="menu.back"/></Text>)", "Back"},
           Case{R"(<Text text="old"><frame.I18N key="missing" langs="Own, Eigen"/></Text>)", "Own"},
           Case{R"(<Text text="old"><frame.I18N key="unset" langs="Own, Eigen"/></Text>)", "Own"},  // null: no text
           // A group of texts or a list is no text: the label falls back, and the mistaken key is logged.
           Case{R"(<Text text="old"><frame.I18N key="menu" langs="Own, Eigen"/></Text>)", "Own", true},
           Case{R"(<Text text="old"><frame.I18N key="levels"/></Text>)", "old", true},
           Case{R"(<Text><frame.I18N key="lives"/></Text>)", "3"},
       }) {
    Frames(1);
    const Ref<Text> label = Label(c.label);
    Frames(1);
    EXPECT_EQ(label->GetText(), c.shows) << c.label;
    EXPECT_EQ(TakeLog(LogLevel::Error).empty(), !c.logged) << c.label;
  }
}

// In one pass from the left, as composite formatting fills them: an entry is never read again for placeholders, and a
// doubled brace is one brace.
TEST(FramePlaceholders, AreFilledOnceFromTheLeftWithDoubledBracesAsOne) {
  struct Case {
    const char* text;
    std::vector<std::string> entries;
    const char* filled;
  };
  for (const Case& c : {
           Case{"Score {0}", {"7"}, "Score 7"}, Case{"{1} beat {0}", {"{1}", "Ann"}, "Ann beat {1}"},
           Case{"{0}{0} {1}", {"a", "{0}"}, "aa {0}"}, Case{"{{0}} is {0}", {"7"}, "{0} is 7"},
           Case{"{10}", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "ten"}, "ten"},
           Case{"{2} of {x} {", {"a"}, "{2} of {x} {"},  // no such entry: as written
           Case{"{0} {{", {}, "{0} {{"},                 // no entries: the text as it stands
       }) {
    EXPECT_EQ(FillPlaceholders(c.text, c.entries), c.filled) << c.text;
  }
}

TEST_F(FrameTexts, AnUnknownLanguageIsRefusedAndAShortFallbackListKeepsTheLabelsOwnText) {
  const Ref<Text> start = Label(R"(<Text><frame.I18N key="start"/></Text>)");
  const Ref<Text> shortList = Label(R"(<Text text="kept"><frame.I18N key="missing" langs="Own, 自己"/></Text>)");
  Frames(1);
  EXPECT_EQ(I18N::CurrLang(), "English");

  I18N::ChangeLanguage("Klingon");
  EXPECT_THAT(TakeLog(LogLevel::Error), ElementsAre("Klingon 不是标准类型命名！"));
  EXPECT_EQ(start->GetText(), "Start");

  I18N::ChangeLanguage("Chinese");
  EXPECT_EQ(start->GetText(), "开始");
  EXPECT_EQ(shortList->GetText(), "自己");
  EXPECT_EQ(Shared<StoredSettings>().GetString(Shared<roads::StartScene>().langTypeKey), "Chinese");

  // Japanese has no texts and no entry in the label's list: the texts stay, and the label keeps what it shows.
  I18N::ChangeLanguage("Japanese");
  EXPECT_EQ(I18N::CurrLang(), "Japanese");
  shortList->Get<I18N>()->RefreshShow();
  EXPECT_EQ(shortList->GetText(), "自己");
  EXPECT_EQ(start->GetText(), "开始");
}

// Labels draw from left to right: in Arabic a label's own fallback text comes in display order, as its document's do.
TEST_F(FrameTexts, InArabicTheDocumentsTextAndTheLabelsOwnFallbackBothComeInDisplayOrder) {
  const Ref<Text> start = Label(R"(<Text><frame.I18N key="start"/></Text>)");
  const Ref<Text> own =
      Label(R"(<Text><frame.I18N key="missing" langs="Own, 自己, 自分, النقاط {0}" placeholders="7"/></Text>)");
  Frames(1);
  I18N::ChangeLanguage("Arabic");
  const services::OrvikArabicReverser& reverser = Shared<services::OrvikArabicReverser>();
  ASSERT_NE(reverser.Reverse("النقاط 7"), "النقاط 7");
  EXPECT_EQ(start->GetText(), reverser.Reverse("ابدأ اللعب"));
  EXPECT_EQ(own->GetText(), reverser.Reverse("النقاط 7"));
}

TEST_F(FrameTexts, AKeyWithASpaceStillShowsItsTextAndWarnsWhenDebugging) {
  Shared<roads::StartScene>().useDebug = true;
  const Ref<Text> label = Label(R"(<Text><frame.I18N key="spaced key"/></Text>)");
  Frames(1);
  EXPECT_EQ(label->GetText(), "Spaced");
  EXPECT_THAT(TakeLog(LogLevel::Warning), ElementsAre(HasSubstr("spaced key")));
}

// The frame's configuration and its texts as the game ships them: every language of the standard list has each text
// that the loading shows, and a right-to-left one comes in display order.
class ShippedFrameTexts : public test::EngineTest {};

TEST_F(ShippedFrameTexts, EveryStandardLanguageHasTheLoadingTextsAndRightToLeftOnesComeInDisplayOrder) {
  roads::StartScene& scene = Shared<roads::StartScene>();
  scene.frameConf = Shared<Assets>().ReadText("frame/FrameConf.json");
  scene.useStreaming = true;
  I18N::TryRefresh();
  const nlohmann::ordered_json conf = FrameConf::Its().GetFrameConfObject();
  const auto languages = conf.at("I18N").at("standardTypes").get<std::vector<std::string>>();
  EXPECT_EQ(languages.size(), 8);
  EXPECT_TRUE(conf.at("UiFrame").is_object());
  EXPECT_TRUE(conf.at("SceneLoader").is_object());
  for (const std::string& language : languages) {
    I18N::ChangeLanguage(language);
    ASSERT_EQ(I18N::CurrLang(), language);
    for (const char* key : {"readying", "check_update", "net_timeout", "download_assets_for_update", "current_download",
                            "update_finish", "system_incomplete", "loading", "retry"}) {
      const std::optional<std::string> text = I18N::GetTextBy(key, {});
      EXPECT_TRUE(text && !text->empty() && *text != key) << language << " " << key;
    }
  }
  I18N::ChangeLanguage("Arabic");
  const std::string retry = I18N::GetTextBy("retry", {}).value();
  EXPECT_NE(retry, "إعادة المحاولة");
  EXPECT_EQ(retry, Shared<services::OrvikArabicReverser>().Reverse("إعادة المحاولة"));
  EXPECT_TRUE(TakeLog(LogLevel::Error).empty());
}

}  // namespace
}  // namespace zembrel::frame
