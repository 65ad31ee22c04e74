#include <sys/mount.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <thread>
#include <utility>
#include <vector>

#include "boot/panel_loading.h"
#include "boot/utils/aot_registry.h"
#include "boot/utils/aot_utils.h"
#include "boot/utils/boot_texts.h"
#include "boot/utils/bundle_updates.h"
#include "boot/utils/scrambler.h"
#include "engine/assets/assets.h"
#include "engine/async/scheduler.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/text.h"
#include "engine/core/clock.h"
#include "engine/core/install.h"
#include "engine/core/math.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/host/device.h"
#include "engine/host/files.h"
#include "engine/host/launch_options.h"
#include "engine/host/stored_settings.h"
#include "frame/buttons.h"
#include "frame/global.h"
#include "frame/i18n.h"
#include "frame/scene_loader.h"
#include "frame/ui_frame.h"
#include "headless/gestures.h"
#include "headless/screen.h"
#include "launch/game_manager.h"
#include "older/adventure_targets.h"
#include "older/game_const.h"
#include "older/older_state.h"
#include "older/panel_game.h"
#include "older/saved_state.h"
#include "platform/database.h"
#include "realtime/service/service.h"
#include "services/roads/boot_startup.h"
#include "shell/localization/localization_manager.h"
#include "shell/save/game_config_dao.h"
#include "shell/save/save_record.h"
#include "social/backend/progress.h"
#include "social/backend/user.h"
#include "social/ui/core/container.h"
#include "support/engine/published_bundle.h"
#include "support/fake_progress.h"
#include "support/journey/journey_test.h"
#include "support/journey/older_saves.h"
#include "ui/ui_stack.h"

namespace zembrel {
namespace {

using testing::HasSubstr;

constexpr auto kMustUpdate = "qyv.Zembrel-MustUpdate";

// The game started through the boot road, on the embedded service, whose content folder is the build's bundles and,
// when a test offers one, an update.
class BootRoad : public test::JourneyTest {
 protected:
  BootRoad() {
    Shared<LaunchOptions>().scene = "boot";
    for (const auto& bundle : std::filesystem::directory_iterator(AssetFolder() / "bundles")) {
      std::filesystem::create_directory_symlink(bundle.path(), content.Path() / bundle.path().filename());
    }
    ServeContent();
  }

  void ServeContent() {
    auto options = platform::Connection::DefaultOptions();
    options.contentDir = content.Path();
    Provide(std::make_shared<platform::Connection>(options));
  }
  // A restart as after the game was killed, on the same content.
  void Relaunch(const std::function<void()>& whileClosed = {}) {
    RestartWorld(whileClosed);
    ServeContent();
  }
  void OfferUpdate(int files, std::size_t bytesEach) const {
    std::map<std::string, std::string> update;
    for (int i = 0; i < files; ++i) update[fmt::format("data/part{}.bin", i)] = std::string(bytesEach, 'a' + i);
    test::PublishBundle(content.Path(), boot::BundleUpdates::kBundle, update);
  }
  // An older build's record whose best score meets the Home rule, so the start screen shows its buttons.
  // Written straight to the folder, so that the game may be running or closed.
  void PlayedTheOlderBuild(int bestScore = 4210) {
    const nlohmann::json older = {{"classicBestScore", bestScore}, {"btnAdventureClicked", true}};
    std::filesystem::create_directories(DataPath() / "Temp");
    std::ofstream(DataPath() / "Temp/Save.txt", std::ios::binary)
        << boot::scrambler::ScrambleText(older.dump(), "wqoxmtpe");
  }

  static shell::GameConfigDao& Record() { return Provided<shell::GameConfigDao>(); }
  void Launch() {
    Start();
    RunUntil([] { return Shared<roads::BootStartup>().selfInited && !boot::PanelLoading::Showing(); });
    Drive("sync");
  }
  std::string Cloud(const std::string& key) {
    return platform::RealtimeClient().EmbeddedService()->Get("users/" + Uid() + "/" + key).ToJson();
  }
  void SetCloud(const std::string& key, realtime::Value value) {
    platform::RealtimeClient().EmbeddedService()->Set("users/" + Uid() + "/" + key, std::move(value));
  }
  static int MustUpdate() { return Shared<StoredSettings>().GetInt(kMustUpdate, -1); }
  // "Downloaded : 1.00KB / 2.00KB" while an update downloads.
  std::string DownloadLine() const {
    constexpr auto kLine = "PanelLoading/ParentBrand/Txt-Download";
    return IsVisible(kLine) ? TextOf(kLine) : "";
  }
  bool StartButtonsShown() const { return IsVisible("StartTab/PanelStart/Classic"); }
  // A player of the older build whose best asks for a name of their own: one is drawn, and the home follows.
  void LaunchAnOlderPlayerPastTheRenameOffer() {
    PlayedTheOlderBuild();
    Launch();
    Until("ForceRenamePanel");
    Tap("Draw");
    Tap("Save");
    Until("HomePanel");
  }
  // Such a player's start screen, its settings and their language list over them.
  void OpenTheOlderLanguageList() {
    LaunchAnOlderPlayerPastTheRenameOffer();
    RunUntil([&] { return StartButtonsShown(); });
    Tap("StartTab/PanelStart/Settings");
    Until("GroupSettings");
    Tap("Window/LanguageRow/Language");
    RunUntil([&] { return IsVisible("UisLang/Options/EN"); });
  }
  // Whether `first` stands right of `second`, by their middles.
  bool RightOf(const std::string& first, const std::string& second) {
    const auto middle = [this](const std::string& path) {
      const test::Json rect = Drive("tree {}", path).at(0)["rect"];
      return rect[0].get<double>() + rect[2].get<double>() / 2;
    };
    return middle(first) > middle(second);
  }
  // From the home, which it leads back to.
  void ChooseLanguage(const std::string& language) {
    Drive("push LanguagePanel");
    Until("LanguagePanel");
    Tap("Languages/" + language);
    Tap("LanguagePanel/Back");
    RunUntil([&] { return Top() == "HomePanel" && StartButtonsShown(); });
  }
  void OpenTheOlderCalendarIn(const std::string& language) {
    ChooseLanguage(language);
    Tap("StartTab/PanelStart/Adventure");
    Until("PanelCalendar");
    Wait(1);
  }
  // A classic game of 500 points whose pieces fit nowhere, by a player of six games, opened again at the revive offer
  // that it earns. The file is put back while the game is closed, as the game writes its own state when it quits.
  void OpenAnOlderDeadBoardAtItsOffer() {
    const std::string saved = test::OlderSaveOfADeadClassicGame(500, 2);
    Relaunch([&] { std::ofstream(DataPath() / older::kSaveFile, std::ios::binary | std::ios::trunc) << saved; });
    Launch();
    RunUntil([&] { return Top() == "PanelGame" || StartButtonsShown(); });
    if (Top() != "PanelGame") Tap("StartTab/PanelStart/Classic");
    RunUntil([&] { return IsVisible("Revive/CoinRevive"); });
  }
  // With ZEMBREL_SHOTS set to a folder, leaves a screenshot there.
  void Look(const std::string& name) {
    if (const char* folder = std::getenv("ZEMBREL_SHOTS")) Drive("shot {}/boot-{}.png 540", folder, name);
  }

  os::TempFolder content;
};

TEST_F(BootRoad, TheBrandPageTheBarAndThenTheHomeWithTheOlderStartScreen) {
  PlayedTheOlderBuild();
  Start();
  RunUntil([&] { return IsVisible("PanelLoading/ParentBrand"); });
  const double brandFrom = Time::UnscaledSeconds();
  Look("brand");
  RunUntil([&] { return IsVisible("PanelLoading/ParentLoading"); });
  Look("bar");
  EXPECT_GE(Time::UnscaledSeconds() - brandFrom, 1.9) << "the brand page stays up for two seconds";
  RunUntil([] { return !boot::PanelLoading::Showing(); });
  EXPECT_FALSE(Shared<roads::BootStartup>().InitOvertime);
  Until("HomePanel");
  RunUntil([&] { return StartButtonsShown(); });
  EXPECT_THAT(Cloud("name"), testing::Not(HasSubstr("Player_"))) << "the given name became a first name";
  // A best score above 100 under a name that the player did not choose asks for one.
  Until("ForceRenamePanel");
  Tap("Draw");
  Tap("Save");
  Until("HomePanel");
  EXPECT_TRUE(IsVisible("StartTab/PanelStart/Adventure"));
  EXPECT_TRUE(IsVisible("StartTab/PanelStart/Settings"));
  for (const char* page : {"LeaderboardViewScores", "ClansView", "CrossPromotePage"}) {
    ASSERT_TRUE(Find(page)) << page;
    EXPECT_TRUE(Find(page)->IsActive()) << page << " is shown again with the buttons";
  }
  EXPECT_FALSE(boot::FindSceneObject("StartBg")->IsActive());
  Look("home");

  Tap("StartTab/PanelStart/Classic");
  RunUntil([&] { return Top() == "PanelGame"; });
  EXPECT_FALSE(boot::FindSceneObject("LeaderboardViewScores")->IsActive())
      << "the home's pages go with the start screen";

  EXPECT_EQ(MustUpdate(), 0);
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre());
}

// Alone, the older build keeps its English; under the current build its start screen and calendar follow the player's
// language.
TEST_F(BootRoad, TheOlderScreensSpeakThePlayersLanguage) {
  LaunchAnOlderPlayerPastTheRenameOffer();
  Drive("push LanguagePanel");
  Until("LanguagePanel");
  Tap("Languages/FR");
  Tap("LanguagePanel/Back");
  RunUntil([&] { return Top() == "HomePanel" && StartButtonsShown(); });
  EXPECT_EQ(TextOf("StartTab/PanelStart/Classic/Label"), "Classique");
  EXPECT_EQ(TextOf("StartTab/PanelStart/Adventure/Label"), "Aventure");
  EXPECT_EQ(TextOf("StartTab/PanelStart/Settings/Label"), "Réglages");

  Tap("StartTab/PanelStart/Adventure");
  Until("PanelCalendar");
  EXPECT_EQ(TextOf("Weekdays/Sunday"), "Dim");
  EXPECT_EQ(TextOf("PanelCalendar/Day/Caption"), "Qu'est-ce que c'est ?");
  EXPECT_EQ(TextOf("PanelCalendar/Day/Level/Label"), "Niveau 1");
  EXPECT_EQ(TextOf("PanelCalendar/Switcher/Name"), "Mars") << "the driver's clock is in March";
  Wait(1);
  Look("calendar-fr");
}

// Under the current build the older settings window lists the languages and links the account. A language chosen
// there switches the texts at once, and the next start keeps it.
TEST_F(BootRoad, TheOlderSettingsChooseTheLanguageAndTheNextStartKeepsIt) {
  LaunchAnOlderPlayerPastTheRenameOffer();
  RunUntil([&] { return StartButtonsShown(); });
  Tap("StartTab/PanelStart/Settings");
  Until("GroupSettings");
  EXPECT_TRUE(IsVisible("Window/SocialRow/AccountLinkButton"));
  EXPECT_EQ(TextOf("Window/SocialRow/AccountLinkButton/Label"), "Link account");
  EXPECT_FALSE(IsVisible("WindowLang"));
  Wait(0.3);
  Look("older-settings");

  Tap("Window/LanguageRow/Language");
  RunUntil([&] { return IsVisible("UisLang/Options/AR"); });
  Wait(0.5);
  EXPECT_EQ(TextOf("UisLang/Options/ES/Label"), "Español");
  EXPECT_EQ(Find("UisLang/Options")->ChildCount(), 8);
  Look("older-settings-languages");
  Tap("UisLang/Options/AR");
  EXPECT_FALSE(IsVisible("WindowLang"));
  EXPECT_EQ(older::State().language, "AR");
  EXPECT_EQ(Record().language, "AR");
  const auto& texts = *Provided<shell::LocalizationManager>().ld;
  RunUntil([&] { return texts.CurrentLanguage().Get() == "AR"; });
  Wait(0.5);
  for (const char* label : {"Window/LanguageRow/Language/Label", "Window/Sound/Label", "Window/Ribbon/Title"}) {
    EXPECT_THAT(TextOf(label), testing::Not(testing::ContainsRegex("[A-Za-z]"))) << label;
  }
  Look("older-settings-ar");

  // The list opens again, as full as before.
  Tap("Window/LanguageRow/Language");
  Wait(0.5);
  EXPECT_EQ(Find("UisLang/Options")->ChildCount(), 8);
  Look("older-settings-languages-ar");
  Tap("WindowLang/Close");
  EXPECT_FALSE(IsVisible("WindowLang"));
  Tap("Window/Close");

  // The frame's texts and the boot's own follow.
  EXPECT_EQ(frame::I18N::CurrLang(), "Arabic");
  EXPECT_EQ(frame::I18N::GetTextBy("retry", {}), boot::GetTextBy("retry"));
  EXPECT_NE(boot::GetTextBy("retry"), "Retry");

  Relaunch();
  Launch();
  EXPECT_EQ(Provided<shell::LocalizationManager>().ld->CurrentLanguage().Get(), "AR");
  EXPECT_EQ(frame::I18N::CurrLang(), "Arabic");
}

// The older settings' two links are a pair: in every language their words share one size, and none is under the
// smallest type.
TEST_F(BootRoad, TheOlderSettingsLinksShareOneSizeInEveryLanguage) {
  LaunchAnOlderPlayerPastTheRenameOffer();
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    ChooseLanguage(language);
    Tap("StartTab/PanelStart/Settings");
    Until("GroupSettings");
    Wait(0.3);
    const float privacy = Find("Links/Privacy/Label")->Get<Text>()->Layout().size;
    const float terms = Find("Links/Terms/Label")->Get<Text>()->Layout().size;
    EXPECT_NEAR(privacy, terms, 0.5f) << language;
    EXPECT_GE(std::min(privacy, terms), 34) << language;
    Tap("Window/Close");
    RunUntil([&] { return Top() == "HomePanel" && StartButtonsShown(); });
  }
}

// A screen that comes over the older settings hides them until it goes. A language list that was open then is closed
// with what kept the taps off the settings, so they can still be closed.
TEST_F(BootRoad, TheOlderSettingsShownAgainOverAnOpenLanguageListStillClose) {
  OpenTheOlderLanguageList();
  Provided<ui::UIStack>().PushAsync("LanguagePanel").Forget();
  Until("LanguagePanel");
  Tap("LanguagePanel/Back");
  Until("GroupSettings");
  EXPECT_FALSE(IsVisible("WindowLang"));
  Tap("Window/Close");
  RunUntil([&] { return StartButtonsShown(); });
}

// On the current build's panel stack the back key closes the older language list first, and then the settings under
// it, as their Close buttons do.
TEST_F(BootRoad, TheBackKeyClosesTheOlderLanguageListAndThenItsSettings) {
  OpenTheOlderLanguageList();
  Drive("key escape");
  Wait(0.5);
  EXPECT_FALSE(IsVisible("WindowLang"));
  EXPECT_EQ(Top(), "GroupSettings");
  Drive("key escape");
  RunUntil([&] { return Top() == "HomePanel" && StartButtonsShown(); });
}

// The back key leaves the older calendar by its back arrow, as a tap on it does.
TEST_F(BootRoad, TheBackKeyLeavesTheOlderCalendarByItsBackArrow) {
  LaunchAnOlderPlayerPastTheRenameOffer();
  OpenTheOlderCalendarIn("EN");
  Drive("key escape");
  RunUntil([&] { return Top() == "HomePanel" && StartButtonsShown(); });
}

// A language written from right to left, chosen in the older settings, turns the older board's top bar and the list
// of languages round, as the current build's screens are, and another language turns them back. The board and its
// trays keep their order.
TEST_F(BootRoad, InArabicTheOlderTopBarAndLanguageListRunFromTheRight) {
  const auto height = [this](const std::string& path) { return Drive("tree {}", path).at(0)["rect"][3].get<double>(); };
  LaunchAnOlderPlayerPastTheRenameOffer();
  RunUntil([&] { return StartButtonsShown(); });
  Tap("StartTab/PanelStart/Classic");
  Until("PanelGame");
  for (const auto& [language, fromTheRight] : {std::pair{"AR", true}, std::pair{"EN", false}}) {
    Tap("PanelGame/Settings");
    Until("GroupSettings");
    Tap("Window/LanguageRow/Language");
    RunUntil([&] { return IsVisible(fmt::format("UisLang/Options/{}", language)); });
    Tap(fmt::format("UisLang/Options/{}", language));
    const auto& texts = *Provided<shell::LocalizationManager>().ld;
    RunUntil([&] { return texts.CurrentLanguage().Get() == language; });
    Tap("Window/LanguageRow/Language");
    Wait(0.5);
    EXPECT_GE(height("GroupSettings/WindowLang"), height("GroupSettings/Window"))
        << "the settings do not show round it";
    EXPECT_EQ(RightOf("UisLang/Options/EN", "UisLang/Options/ES"), fromTheRight) << language;
    EXPECT_EQ(RightOf("UisLang/Options/DE", "UisLang/Options/FR"), fromTheRight) << language;
    Look(fmt::format("older-languages-{}", language));
    Tap("WindowLang/Close");
    Tap("Window/Close");
    Until("PanelGame");
    Wait(0.5);
    EXPECT_EQ(RightOf("PanelGame/Best", "PanelGame/Settings"), fromTheRight) << language;
    EXPECT_EQ(RightOf("Best/Crown", "Best/Value"), fromTheRight) << language;
    EXPECT_TRUE(RightOf("Board/7-0", "Board/0-0")) << language;
    EXPECT_TRUE(RightOf("Trays/Tray2", "Trays/Tray0")) << language;
    Look(fmt::format("older-top-bar-{}", language));
  }
}

// In Arabic the older calendar runs from the right, as in French it does from the left: its week, so that every day
// stays under its weekday, its way back, its month's arrows and its medals, the day's picture beside its caption and
// Level, and a daily level's score bar.
TEST_F(BootRoad, TheOlderCalendarAndItsLevelsScoreBarRunFromTheRightInArabic) {
  constexpr std::array<const char*, 7> kWeekdays = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                    "Thursday", "Friday", "Saturday"};
  const auto middle = [](const test::Json& entry) {
    return entry["rect"][0].get<double>() + entry["rect"][2].get<double>() / 2;
  };
  const auto name = [](const test::Json& entry) {
    const std::string path = entry["path"];
    return path.substr(path.rfind('/') + 1);
  };
  LaunchAnOlderPlayerPastTheRenameOffer();
  for (const std::string language : {"FR", "RU", "AR"}) {
    OpenTheOlderCalendarIn(language);
    EXPECT_EQ(Find("Day/Level/Label")->Get<Text>()->Layout().lines.size(), 1u) << language << ": Level keeps one line";
    std::map<std::string, double> weekdays;
    for (const test::Json& entry : Drive("tree Month/Weekdays")) weekdays[name(entry)] = middle(entry);
    EXPECT_EQ(weekdays.at("Sunday") > weekdays.at("Saturday"), language == "AR") << language;
    int days = 0;
    for (const test::Json& entry : Drive("tree UisCalendar/Options")) {
      const std::string path = entry["path"];
      if (!path.ends_with("/Options/" + name(entry)) || !name(entry).starts_with("Day")) continue;
      const int cell = std::stoi(name(entry).substr(3));
      EXPECT_NEAR(middle(entry), weekdays.at(kWeekdays[cell % 7]), 1) << language << " " << path;
      ++days;
    }
    EXPECT_GE(days, 28) << language;
    const auto at = [&](const std::string& path) { return middle(Drive("tree {}", path).at(0)); };
    const bool fromTheRight = language == "AR";
    // What should stand right of what in French; Arabic swaps each pair.
    const std::array<std::pair<const char*, const char*>, 5> kLeftToRight = {{
        {"Switcher/Right", "Switcher/Left"},
        {"Medals/Gold", "Medals/Copper"},
        {"Medals/Silver", "Medals/Copper"},
        {"Day/Caption", "Day/UisMap"},
        {"Day/Level", "Day/UisMap"},
    }};
    for (const auto& [right, left] : kLeftToRight) EXPECT_EQ(at(left) > at(right), fromTheRight) << language << right;
    EXPECT_EQ(at("PanelCalendar/Back") > 540, fromTheRight) << language;
    Look("calendar-" + language);
    Tap("Day/Level");
    Until("PanelGame");
    RunUntil([&] { return IsVisible("PanelGame/LeftScore") && IsVisible("PanelGame/Back"); });
    Wait(0.5);
    EXPECT_EQ(at("LeftScore/Current") > at("LeftScore/Target"), fromTheRight) << language;
    // A quarter of the way: the score rides on the fill's end, three quarters across the bar in Arabic.
    World::Current().FindComponent<older::AdventureTargets>()->ShowScoreTarget(1000, 250);
    const test::Json bar = Drive("tree LeftScore/Bar/Fill").at(0)["rect"];
    const double share = fromTheRight ? 0.75 : 0.25;
    EXPECT_NEAR(at("LeftScore/Current"), bar[0].get<double>() + bar[2].get<double>() * share, 2) << language;
    EXPECT_EQ(at("PanelGame/Back") > 540, fromTheRight) << language;
    EXPECT_TRUE(at("Board/7-0") > at("Board/0-0")) << language;
    Look("daily-level-" + language);
    Tap("PanelGame/Back");
    Until("PanelCalendar");
    Tap("PanelCalendar/Back");
    RunUntil([&] { return Top() == "HomePanel" && StartButtonsShown(); });
  }
}

// The older calendar's first week stands right under the weekdays in every language and every month: a month of five
// weeks, whose last cells are hidden, and one of six, as a month read from the right keeps its last cells.
TEST_F(BootRoad, TheOlderCalendarsFirstWeekStandsAtOneHeightInEveryLanguageAndMonth) {
  const auto top = [this](const std::string& path) { return Drive("tree {}", path).at(0)["rect"][1].get<double>(); };
  LaunchAnOlderPlayerPastTheRenameOffer();
  std::optional<double> first;
  for (const std::string language : {"EN", "FR", "RU", "AR"}) {
    OpenTheOlderCalendarIn(language);
    // The driver's clock is in March, of five weeks in 2026; May has six.
    for (const char* month : {"March", "May"}) {
      // Saturday's cell of the first week, at the end of its row or, from the right, at its start.
      const double week = top("UisCalendar/Options/Day6");
      if (!first) first = week;
      EXPECT_NEAR(week, *first, 1) << language << " " << month;
      Look(fmt::format("calendar-{}-{}", month, language));
      if (std::string(month) == "March") {
        for (int i = 0; i < 2; ++i) Tap("Switcher/Right");
        Wait(0.5);
      }
    }
    Tap("PanelCalendar/Back");
    RunUntil([&] { return Top() == "HomePanel" && StartButtonsShown(); });
  }
}

// On the older calendar, a daily level and its result, no button lies under another one or under the banner at the foot
// of the screen, in French and in Arabic, where the calendar's way back and the month's arrows change sides.
TEST_F(BootRoad, TheOlderCalendarLevelAndResultLayNoButtonUnderAnotherOrUnderTheBanner) {
  const auto rectOf = [](const test::Json& entry) {
    const test::Json& rect = entry["rect"];
    return Rect{{rect[0].get<float>(), rect[1].get<float>()}, {rect[2].get<float>(), rect[3].get<float>()}};
  };
  const auto expectNothingCovered = [&](const std::string& screen) {
    std::vector<test::Json> buttons;
    std::vector<test::Json> banners;
    for (const test::Json& entry : Drive("tree")) {
      const std::string path = entry["path"];
      if (path.ends_with("HouseBanner/Slot/Card")) banners.push_back(entry);
      // The dim behind a window takes the taps around it.
      if (entry["tappable"].get<bool>() && !path.ends_with("/Dim")) buttons.push_back(entry);
    }
    const auto within = [](const test::Json& inner, const test::Json& outer) {
      return inner["path"].get<std::string>().starts_with(outer["path"].get<std::string>() + "/");
    };
    for (size_t i = 0; i < buttons.size(); ++i) {
      for (size_t j = i + 1; j < buttons.size(); ++j) {
        if (within(buttons[i], buttons[j]) || within(buttons[j], buttons[i])) continue;
        EXPECT_FALSE(rectOf(buttons[i]).Overlaps(rectOf(buttons[j])))
            << screen << ": " << buttons[i]["path"] << buttons[i]["rect"] << " and " << buttons[j]["path"]
            << buttons[j]["rect"];
      }
      for (const test::Json& banner : banners) {
        EXPECT_FALSE(rectOf(buttons[i]).Overlaps(rectOf(banner)))
            << screen << ": the banner covers " << buttons[i]["path"];
      }
    }
    return buttons.size();
  };
  LaunchAnOlderPlayerPastTheRenameOffer();
  for (const std::string language : {"FR", "AR"}) {
    OpenTheOlderCalendarIn(language);
    EXPECT_GE(expectNothingCovered(language + " calendar"), 3u + 28u);
    Tap("Day/Level");
    Until("PanelGame");
    RunUntil([&] { return IsVisible("PanelGame/Back") && IsVisible("HouseBanner/Slot/Card"); });
    expectNothingCovered(language + " daily level");
    Drive("playout badly");
    Until("PanelAdventureOver");
    RunUntil([&] { return IsVisible("Buttons/Back"); });
    Wait(1);
    EXPECT_GE(expectNothingCovered(language + " daily result"), 2u);
    Tap("Buttons/Back");
    Until("PanelCalendar");
    Tap("PanelCalendar/Back");
    RunUntil([&] { return Top() == "HomePanel" && StartButtonsShown(); });
  }
}

// In Arabic the older classic result's best row and the rating asked for over it read from the right: the crown
// follows the best, and the rating's window closes from the top left, as the current build's dialogs do.
TEST_F(BootRoad, InArabicTheOlderResultAndItsRatingRunFromTheRight) {
  LaunchAnOlderPlayerPastTheRenameOffer();
  for (const auto& [language, fromTheRight] : {std::pair{"AR", true}, std::pair{"EN", false}}) {
    ChooseLanguage(language);
    Tap("StartTab/PanelStart/Classic");
    Until("PanelGame");
    test::OpenAnOlderResultThatAsksForARating();
    RunUntil([&] { return Top() == "GroupRateUs"; });
    Wait(0.5);
    EXPECT_EQ(RightOf("GroupRateUs/Window/Ribbon", "GroupRateUs/Window/Close"), fromTheRight) << language;
    // The stars fill in the way a line reads: a tap on the Nth of the line fills its first N.
    std::vector<Ref<Object>> stars = Find("GroupRateUs/Window/Stars")->Children();
    ASSERT_EQ(stars.size(), 5u);
    std::ranges::sort(stars, [&](const Ref<Object>& a, const Ref<Object>& b) {
      const float ax = ScreenRect(*a).Center().x;
      const float bx = ScreenRect(*b).Center().x;
      return fromTheRight ? ax > bx : ax < bx;
    });
    for (const int tapped : {4, 2}) {
      headless::Tap(GetHost(), headless::TapPoint(*stars[tapped - 1]));
      for (int star = 1; star <= 5; ++star) {
        EXPECT_EQ(stars[star - 1]->Find("Filled")->IsActive(), star <= tapped)
            << language << " " << tapped << " " << star;
      }
    }
    Look(fmt::format("older-rating-{}", language));
    Tap("GroupRateUs/Window/Close");
    RunUntil([&] { return IsVisible("GameOver/Continue") && !IsVisible("GroupRateUs/Window"); });
    EXPECT_EQ(RightOf("GameOver/Best/Crown", "GameOver/Best/Value"), fromTheRight) << language;
    Look(fmt::format("older-result-{}", language));
    Tap("GameOver/Continue");
    Until("PanelGame");
    Drive("home");
    RunUntil([&] { return Top() == "HomePanel" && StartButtonsShown(); });
  }
}

// Where the older classic result leaves room for a native ad, the title over its card keeps its letters, the low
// strokes of "q" and "p" among them, clear of the card's ribbon in every language.
TEST_F(BootRoad, TheOlderClassicResultsTitleStandsClearOfItsCardsRibbonInEveryLanguage) {
  // The style "title" draws its outline (6) and its lip (5) below the line.
  constexpr float kTitleOutlineAndLip = 11;
  LaunchAnOlderPlayerPastTheRenameOffer();
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    ChooseLanguage(language);
    Tap("StartTab/PanelStart/Classic");
    Until("PanelGame");
    older::State().NativeADSwitch = 1;
    frame::Global::Its().ToPool(older::GlobalKeys::ToGameOver, true);
    frame::Global::Its().ToPool(older::GlobalKeys::NormalScore, 100);
    frame::UiFrame::Push("PanelClassicOver", true);
    RunUntil([&] { return IsVisible("GameOver/Continue"); });
    Wait(1);
    const Ref<Object> title = Find("GameOver/Title");
    const auto toScreen = LocalToScreen(*title);
    const Rect line = toScreen.Bounds(title->Get<Text>()->Layout().bounds);
    const float drawnBelow = kTitleOutlineAndLip * glm::length(toScreen.yAxis);
    EXPECT_GE(line.min.y - drawnBelow, ScreenRect(*Find("GameOver/Card/Ribbon")).Max().y)
        << language << ": " << title->Get<Text>()->GetText();
    Tap("GameOver/Continue");
    Until("PanelGame");
    Drive("home");
    RunUntil([&] { return Top() == "HomePanel" && StartButtonsShown(); });
  }
}

// The daily mode stays chosen after the calendar has been left; Home out of a classic game then takes only the game.
TEST_F(BootRoad, HomeOutOfAClassicGameAfterTheCalendarLeavesTheHome) {
  LaunchAnOlderPlayerPastTheRenameOffer();
  RunUntil([&] { return StartButtonsShown(); });
  Tap("StartTab/PanelStart/Classic");
  Until("PanelGame");
  frame::Global::Its().ToPool(older::GlobalKeys::IsAdventure, true);
  Tap("PanelGame/Settings");
  Until("GroupSettings");
  Tap("Window/HomeRow/Home");
  Until("HomePanel");
  Wait(1);
  EXPECT_EQ(Top(), "HomePanel");
}

// The disk refuses the older build's file (here a folder stands where its draft goes) while a classic game is played:
// the player is told once, by the host's toast alone, and plays on, and once the disk takes the file again the game is
// written without another move, so that a kill after that brings it back as it was left.
TEST_F(BootRoad, AnOlderFileThatTheDiskRefusesIsToldAndWrittenOnceTheDiskTakesIt) {
  LaunchAnOlderPlayerPastTheRenameOffer();
  RunUntil([&] { return StartButtonsShown(); });
  const std::filesystem::path inTheWay = DataPath() / (std::string(older::kSaveFile) + ".tmp");
  std::filesystem::create_directory(inTheWay);
  Tap("StartTab/PanelStart/Classic");
  Until("PanelGame");
  Drive("autoplay 3");
  RunUntil([&] { return IsVisible("PromptToast"); });
  EXPECT_THAT(TextOf("PromptToast"), HasSubstr("progress cannot be saved"));
  Wait(0.6);
  EXPECT_FALSE(IsVisible("SaveRefused")) << "the host's toast alone tells it";
  Look("older-file-refused");
  Wait(5);
  Drive("autoplay 2");
  Wait(1);
  EXPECT_FALSE(IsVisible("PromptToast")) << "told once while the file is refused";
  const test::Json board = Drive("board");

  std::filesystem::remove(inTheWay);
  Wait(3);
  Relaunch();
  Launch();
  RunUntil([&] { return Top() == "PanelGame" || StartButtonsShown(); });
  if (Top() != "PanelGame") Tap("StartTab/PanelStart/Classic");
  Until("PanelGame");
  Wait(3);
  EXPECT_EQ(Drive("board")["rows"], board["rows"]);
  EXPECT_EQ(Drive("board")["score"], board["score"]);
  TakeLog(LogLevel::Error);
}

TEST_F(BootRoad, TheEffectPickerReadsTheCloudRecordOnceAndWritesTheChoiceThere) {
  Launch();
  SetCloud("usedMatchVFX", "Bubble");
  SetCloud("logindDays", 2);
  Drive("push VFXSelectPanel");
  Until("VFXSelectPanel");
  RunUntil([&] { return IsVisible("Bubble/Check"); });
  EXPECT_FALSE(IsVisible("Default/Check"));
  EXPECT_TRUE(IsVisible("Beverage/Preview/Locked")) << "five days are not yet two";
  Tap("Default/Use");
  Drive("sync");
  EXPECT_EQ(Cloud("usedMatchVFX"), "\"Default\"");
  EXPECT_TRUE(IsVisible("Default/Check"));
  EXPECT_FALSE(IsVisible("Bubble/Check"));
}

TEST_F(BootRoad, ANewPlayerGoesOnToTheOlderBoardUnderTheStartBackground) {
  Start();
  RunUntil([] { return !boot::PanelLoading::Showing(); });
  const double hidden = Time::UnscaledSeconds();
  RunUntil([&] { return Top() == "PanelGame"; });
  EXPECT_GE(Time::UnscaledSeconds() - hidden, 0.8);
  EXPECT_FALSE(StartButtonsShown());
  EXPECT_TRUE(boot::FindSceneObject("StartBg")->IsActive()) << "the home is not seen on the way";
}

// Under the boot the older board follows the player's cloud record, which it does not have when it runs alone: the
// cloud best, the chosen clear effect with its picker over the board, and the ad coins that pay for a revive.
TEST_F(BootRoad, TheOlderBoardFollowsTheCloudRecordAndAReviveCanBePaidInCoins) {
  Launch();
  platform::RealtimeClient().EmbeddedService()->Commit({{"remoteConfig/ShowBgInter", 1}});
  SetCloud("usedMatchVFX", "Bubble");
  SetCloud("focusADCoin", 99);
  OpenAnOlderDeadBoardAtItsOffer();
  const Ref<older::PanelGame> board = older::PanelGame::Its();
  EXPECT_EQ(board->Theme(), "Bubble");
  EXPECT_TRUE(IsVisible("PanelGame/VFXSelect"));
  EXPECT_EQ(board->FocusADCoin(), 99);
  SetCloud("bestScore", 9000);
  Drive("sync");
  EXPECT_EQ(TextOf("Best/Value"), "9000") << "the cloud best is shown as it changes";

  Wait(1.1);
  EXPECT_EQ(TextOf("Revive/OwnedCoin/Amount"), "99");
  Look("older-revive-coins");
  Tap("Revive/CoinRevive");
  EXPECT_TRUE(board->Data().isEnd) << "99 coins are one short";
  SetCloud("focusADCoin", 100);
  Drive("sync");
  EXPECT_EQ(board->FocusADCoin(), 100);
  Tap("Revive/CoinRevive");
  RunUntil([&] { return !board->Data().isEnd; });  // once the service has taken the coins
  Drive("sync");
  EXPECT_EQ(Cloud("focusADCoin"), "0");
  EXPECT_EQ(board->FocusADCoin(), 0);

  // The saved board's full lines go with the next piece, in bubbles.
  RunUntil([&] { return board->IsReady(); });
  [&] {
    for (int x = 0; x < older::kMainLen; ++x) {
      for (int y = 0; y < older::kMainLen; ++y) {
        if (board->PlacePiece(0, {x, y}) || board->PlacePiece(1, {x, y}) || board->PlacePiece(2, {x, y})) return;
      }
    }
    FAIL() << "no piece of the revive's deal fits";
  }();
  EXPECT_TRUE(board->GetObject().Find("Lines/EliminateRow_Bubble")) << "the chosen theme's effect plays";

  // The picker opens over the board, and a choice there is the board's next theme.
  RunUntil([&] { return board->IsReady(); });
  Tap("PanelGame/VFXSelect");
  Until("VFXSelectPanel");
  EXPECT_TRUE(board->GetObject().IsActiveInHierarchy()) << "the board stays under the picker";
  RunUntil([&] { return IsVisible("Default/Use"); });
  Look("older-theme-picker");
  Tap("Default/Use");
  Drive("sync");
  EXPECT_EQ(board->Theme(), "Default");
  // An empty stored theme, or one that this build lacks (chosen on another build), is the default one, as the picker
  // marks it.
  for (const char* stored : {"", "Neon"}) {
    SetCloud("usedMatchVFX", "Bubble");
    Drive("sync");
    EXPECT_EQ(board->Theme(), "Bubble");
    SetCloud("usedMatchVFX", stored);
    Drive("sync");
    EXPECT_EQ(board->Theme(), "Default") << '"' << stored << '"';
  }
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::ElementsAre());
}

// A revive paid in coins is on disk before its coins are taken. The file holds no game since the board died, so a kill
// between the two must not take them and start a new game. The disk is held for half a second, as a slow one would.
TEST_F(BootRoad, AnOlderBoardsReviveForCoinsReachesTheDiskBeforeTheCoinsAreTaken) {
  Launch();
  platform::RealtimeClient().EmbeddedService()->Commit({{"remoteConfig/ShowBgInter", 1}});
  SetCloud("focusADCoin", 100);
  OpenAnOlderDeadBoardAtItsOffer();
  Wait(1.1);

  const auto progress = std::make_shared<test::FakeProgress>();
  progress->Balance(social::Counter::Coins).Set(100);
  std::optional<bool> savedAtTheTake;
  progress->beforeSpend = [&] {
    // What a kill now would leave, against what the game has asked the disk to hold.
    const std::optional<std::string> onDisk = ReadFileIfPresent(DataPath() / older::kSaveFile);
    savedAtTheTake = onDisk == Shared<DataFolder>().Read(older::kSaveFile);
  };
  Provide<social::IProgress>(progress);
  const std::filesystem::path slow = DataPath() / "slow";
  ASSERT_EQ(mkfifo(slow.c_str(), S_IRUSR | S_IWUSR), 0);
  // Its writer waits for a reader, and every change after it waits in turn. The button is clicked in the same frame,
  // as the next frame would wait for the disk first.
  Shared<DataFolder>().Append("slow", "x");
  const std::jthread reader([slow] {
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    std::ifstream(slow).get();
  });
  Find("Revive/CoinRevive")->Get<frame::UiBtn>()->click();
  RunUntil([&] { return savedAtTheTake.has_value(); });
  EXPECT_TRUE(*savedAtTheTake) << "the coins were taken while the disk held no game";
  EXPECT_EQ(progress->spent, (std::vector<std::pair<social::Counter, int>>{{social::Counter::Coins, 100}}));
  EXPECT_FALSE(older::PanelGame::Its()->Data().isEnd);
}

TEST_F(BootRoad, TheLargerBestScoreWinsOnEitherSide) {
  Launch();
  Record().classicBestScore = 500;
  SetCloud("bestScore", 700);
  Relaunch();
  Launch();
  EXPECT_EQ(Record().classicBestScore, 700);

  Record().classicBestScore = 700;
  SetCloud("bestScore", 500);
  Relaunch();
  Launch();
  EXPECT_EQ(Cloud("bestScore"), "700");
}

// The boot road plays the older build's screens, whose records go into the same merge.
TEST_F(BootRoad, TheOlderBuildsBestMeetsTheCloudsInTheOneMergeOfAStart) {
  Launch();
  ASSERT_EQ(Record().classicBestScore, 0);
  SetCloud("bestScore", 2500);
  Relaunch([&] { PlayedTheOlderBuild(2700); });
  Launch();
  EXPECT_EQ(Cloud("bestScore"), "2700") << "the older build's best goes up";
  EXPECT_EQ(Record().classicBestScore, 2700);

  SetCloud("bestScore", 2900);
  SetCloud("gem", 30);
  Relaunch([&] { PlayedTheOlderBuild(2500); });
  Launch();
  EXPECT_EQ(older::State().classicBestScore, 2900) << "the cloud's best comes down";
  EXPECT_EQ(older::State().gemCollectCount, 30);
  // A best that the cloud learns later raises the older record too.
  SetCloud("bestScore", 3100);
  Drive("sync");
  EXPECT_EQ(older::State().classicBestScore, 3100);
  // A count that no play could reach is taken in the range that the rules can add to, by each build's record.
  SetCloud("gem", std::numeric_limits<int>::max());
  Drive("sync");
  const int olderGems = older::State().gemCollectCount;
  for (const auto& [build, gems] : {std::pair("this", Record().gemCollectCount), std::pair("older", olderGems)}) {
    EXPECT_GT(gems, 1'000'000) << build;
    EXPECT_EQ(gems, shell::LimitCount(gems)) << build;
  }
}

// A damaged older file costs the older build its mark of the tutorial done. A player whose best the merge brings back
// has played, and goes on to a classic game, also at a start that ends before any save; one whom nothing knows of
// begins with the tutorial.
TEST_F(BootRoad, AfterADamagedOlderFileOnlyAPlayerWhoseBestComesBackSkipsTheTutorial) {
  const auto damage = [&] {
    std::filesystem::create_directories(DataPath() / "Temp");
    std::ofstream(DataPath() / "Temp/Save.txt", std::ios::binary) << "not a record";
  };
  damage();
  Launch();
  EXPECT_TRUE(older::State().firstPlay) << "nobody knows this player";

  Relaunch([&] { PlayedTheOlderBuild(300); });
  Launch();
  ASSERT_FALSE(older::State().firstPlay);
  Relaunch(damage);
  Launch();
  EXPECT_EQ(older::State().classicBestScore, 300);
  EXPECT_FALSE(older::State().firstPlay);
  Relaunch();
  Launch();
  EXPECT_FALSE(older::State().firstPlay) << "kept in the file";
  RunUntil([&] { return Top() == "PanelGame"; });
  Drive("wait 1");
  EXPECT_EQ(older::State().tutorialIdx, older::kNoTutorial);
  TakeLog(LogLevel::Error);
}

// What the older build gains in a run (a game ended with a new best, as its end writes it) is kept beside its file at
// once: a file damaged before the next start's merge loses neither the best nor the count of games.
TEST_F(BootRoad, AnOlderFileDamagedAfterARunLosesNeitherTheBestNorTheGamesThatTheRunPlayed) {
  PlayedTheOlderBuild(300);
  Launch();
  older::State().classicBestScore = 900;
  older::State().classicPlayCount = 8;
  older::State().Save();
  Drive("sync");
  Relaunch([&] { std::ofstream(DataPath() / older::kSaveFile, std::ios::binary | std::ios::trunc) << "not a record"; });
  Launch();
  EXPECT_EQ(older::State().classicBestScore, 900);
  EXPECT_EQ(older::State().classicPlayCount, 8) << "the Home rule's count";
  EXPECT_EQ(Cloud("bestScore"), "900");
  TakeLog(LogLevel::Error);
}

// Where the service does not answer, the merge waits for it in the background; the two builds' records meet at once.
TEST_F(BootRoad, WithoutAnAnswerOfTheServiceBothBuildsRecordsStillMeet) {
  Launch();
  Record().classicBestScore = 2600;
  Record().gemCollectCount = 12;
  Record().completes.assign(older::kDaysInCompletes, 0);
  Record().completes[3] = 2;
  Relaunch([&] { PlayedTheOlderBuild(2100); });
  Drive("net stall");
  Start();
  RunUntil([] { return Shared<roads::BootStartup>().selfInited && !boot::PanelLoading::Showing(); });
  EXPECT_EQ(older::State().classicBestScore, 2600);
  EXPECT_EQ(older::State().gemCollectCount, 12);
  EXPECT_EQ((*older::State().completes)[3], 2);
  EXPECT_EQ(Record().classicBestScore, 2600);

  Drive("net up");
  Drive("sync");
  EXPECT_EQ(Cloud("bestScore"), "2600") << "and the cloud once it answers";
  EXPECT_EQ(older::State().classicBestScore, 2600);
  TakeLog(LogLevel::Warning);
}

// An older file begun afresh, on a second device of the account or after the first was lost, is dated today; the
// record, or the account's days of login, know an earlier first day, and a win on the day before. The older calendar
// opens from the earlier day, so that the day won is open, with its win, and not closed as before the first launch.
class OlderCalendarBegunAfresh : public BootRoad {
 protected:
  // Today in the local calendar, in March of the driver's clock, and the index of yesterday among the year's days.
  static DateTime Today() { return DateTime::Utc(Time::Now()).ToLocalTime(); }
  static int Yesterday() { return Today().DayOfYear() - 2; }

  void ExpectYesterdayOpenWithItsWin() {
    Until("ForceRenamePanel");
    Tap("Draw");
    Tap("Save");
    Until("HomePanel");
    ChooseLanguage("EN");
    Tap("StartTab/PanelStart/Adventure");
    Until("PanelCalendar");
    Wait(1);
    // March 2026 begins on a Sunday, the calendar's first column.
    ASSERT_EQ(Today().Month(), 3);
    Tap(fmt::format("UisCalendar/Options/Day{}", Today().Day() - 2));
    Wait(0.5);
    EXPECT_EQ(TextOf("PanelCalendar/Day/Level/Label"), "Level 2") << "the day before, won once";
    TakeLog(LogLevel::Error);
  }
};

TEST_F(OlderCalendarBegunAfresh, OpensFromTheFirstDayOfTheRecord) {
  Launch();
  Record().timeStampStartGame = DateTime::Utc(Time::Now()).AddDays(-20).UnixMillis();
  Record().completes.assign(older::kDaysInCompletes, 0);
  Record().completes[Yesterday()] = 1;
  Relaunch([&] { PlayedTheOlderBuild(); });
  Launch();
  EXPECT_EQ(older::State().timestampStartGame.Val(), Record().timeStampStartGame);
  ExpectYesterdayOpenWithItsWin();
}

// The second device, signed in to the account and started again before the merge that follows a sign-in: neither file
// knows the account's first day, which its forty days of login date.
TEST_F(OlderCalendarBegunAfresh, OpensFromTheFirstDayThatTheAccountsLoginsDate) {
  Launch();
  SetCloud("logindDays", 40);
  SetCloud("complete", fmt::format(R"({{"{}":1}})", Yesterday()));
  Record().needsCloudDefaults = true;
  Relaunch([&] { PlayedTheOlderBuild(); });
  Launch();
  EXPECT_LT(older::State().timestampStartGame.Val(), DateTime::Utc(Time::Now()).AddDays(-30).UnixMillis());
  ExpectYesterdayOpenWithItsWin();
}

// The other way round: a record made again from the account's days of login (its file was damaged) begins later than
// the older build, which was played before those days counted. The merge takes the older build's first day back into
// the record, whose calendar the current build's screens open from; a later one changes nothing.
TEST_F(BootRoad, TheRecordOpensFromTheOlderBuildsEarlierFirstDay) {
  const std::int64_t recordsDay = DateTime::Utc(Time::Now()).AddDays(-5).UnixMillis();
  const std::int64_t earlier = DateTime::Utc(Time::Now()).AddDays(-20).UnixMillis();
  const std::int64_t later = DateTime::Utc(Time::Now()).AddDays(-2).UnixMillis();
  for (const auto& [olderDay, expected] : {std::pair(earlier, earlier), std::pair(later, recordsDay)}) {
    Launch();
    Record().timeStampStartGame = recordsDay;
    Record().Save();
    Relaunch([&] {
      const nlohmann::json older = {{"version", 6}, {"classicBestScore", 4210}, {"timestampStartGame", olderDay}};
      std::filesystem::create_directories(DataPath() / "Temp");
      std::ofstream(DataPath() / "Temp/Save.txt", std::ios::binary | std::ios::trunc)
          << boot::scrambler::ScrambleText(older.dump(), "wqoxmtpe");
    });
    Launch();
    EXPECT_EQ(Record().timeStampStartGame, expected);
    Drive("sync");
    Relaunch([&] { std::filesystem::remove(DataPath() / "Temp/Save.txt"); });
    Launch();
    EXPECT_EQ(Record().timeStampStartGame, expected) << "saved";
    Relaunch();
  }
  TakeLog(LogLevel::Error);
}

// A reload of the account in a run that has passed New Year merges the older build's wins of the new year, not those
// of the year before that its calendar last showed: no day of the new year counts as won.
TEST_F(BootRoad, AReloadAfterNewYearTakesNoWinOfTheYearBeforeIntoTheNewOne) {
  Shared<VirtualClock>().SetNow(DateTime::Utc(2026, 12, 31, 12).TimePoint());
  PlayedTheOlderBuild();
  Launch();
  (*older::State().completes)[364] = 2;  // 31 December, won twice
  Shared<VirtualClock>().SetNow(DateTime::Utc(2027, 1, 1, 12).TimePoint());
  const auto reloaded = social::Container::Instance()->OnRequireReload().Next();
  social::Container::Instance()->Reload();
  Await(reloaded);
  Wait(1);
  Drive("sync");
  EXPECT_EQ(Record().completes.at(364), 0);
  EXPECT_THAT(Cloud("complete"), testing::Not(HasSubstr("364")));
  older::State().TurnCompletesTo(2027);
  EXPECT_EQ((*older::State().completes)[364], 0);
  older::State().TurnCompletesTo(2026);
  EXPECT_EQ((*older::State().completes)[364], 2) << "the year before keeps its own";
}

TEST_F(BootRoad, AnUpdateRefusedIsAskedAgainAndOneAcceptedIsDownloadedWithItsSizes) {
  PlayedTheOlderBuild();
  OfferUpdate(2, 3000);
  Start();
  RunUntil([&] { return IsVisible("PanelLoading/TipWindow"); });
  EXPECT_EQ(TextOf("Window/Tip"), "A new version of the game is ready. Download it now?");
  Look("update-question");
  Tap("Window/Btn-No");
  Until("HomePanel");
  EXPECT_EQ(MustUpdate(), -1) << "a refusal stores nothing";

  Relaunch();
  Start();
  RunUntil([&] { return IsVisible("PanelLoading/TipWindow"); });
  Tap("Window/Btn-Yes");
  EXPECT_EQ(MustUpdate(), 1);
  std::string sizes;
  RunUntil([&] {
    sizes = DownloadLine();
    return sizes.find(" / ") != std::string::npos;
  });
  EXPECT_THAT(sizes, HasSubstr("/ 5.86KB"));
  Look("download");
  Until("HomePanel");
  EXPECT_EQ(MustUpdate(), 0) << "the download is done";
  EXPECT_TRUE(Shared<DataFolder>().Exists("Bundles/zembrel-update/data/part1.bin"));

  Relaunch();
  Start();
  Until("HomePanel");
  EXPECT_FALSE(IsVisible("PanelLoading/TipWindow")) << "nothing is left to offer";
}

// A disk without room for an accepted update stays so: the loading screen asks the player to free some space, the game
// starts with what it has, and the next start offers the update again.
TEST_F(BootRoad, AnAcceptedUpdateThatTheDiskHasNoRoomForAsksForSpaceAndTheGameStarts) {
  bool mounted = false;
  Relaunch([&] { mounted = mount("tmpfs", DataPath().c_str(), "tmpfs", 0, "size=48m") == 0; });
  if (!mounted) GTEST_SKIP() << "no right to mount a small disk";
  const std::shared_ptr<void> unmount(nullptr, [&](void*) { umount2(DataPath().c_str(), MNT_DETACH); });
  PlayedTheOlderBuild();
  OfferUpdate(1, 12 << 20);
  const std::uintmax_t ballast = std::filesystem::space(DataPath()).available - (20 << 20);
  std::ofstream(DataPath() / "ballast", std::ios::binary) << std::string(ballast, 'x');
  Start();
  RunUntil([&] { return IsVisible("PanelLoading/TipWindow"); });
  Tap("Window/Btn-Yes");
  constexpr auto kNoRoom =
      "There is not enough free space on the device for the new version. Free some space: the game starts with what "
      "it has and offers the update again next time.";
  RunUntil([&] { return DownloadLine() == kNoRoom; });
  Look("no-room");
  Until("HomePanel");
  EXPECT_EQ(MustUpdate(), 0) << "the next start asks again";
  EXPECT_FALSE(Shared<DataFolder>().Exists("Bundles/zembrel-update/data/part0.bin"));
  TakeLog(LogLevel::Warning);
}

// The loading lines hold the whole of each text with which an update gives way, in every language: the boot's, when
// the server never answers, and the frame's, when the download cannot be made. A small disk is not needed to see it.
TEST_F(BootRoad, TheLoadingLinesHoldTheTextsWithWhichAnUpdateGivesWayInEveryLanguage) {
  PlayedTheOlderBuild();
  OfferUpdate(1, 3000);
  Start();
  RunUntil([&] { return IsVisible("PanelLoading/TipWindow"); });
  Tap("Window/Btn-Yes");
  RunUntil([&] { return !DownloadLine().empty(); });
  const auto bootTexts = nlohmann::json::parse(Shared<Assets>().ReadText("data/boot/AotI18N.json"));
  const std::pair<const char*, std::vector<const char*>> lines[] = {
      {"PanelLoading/Info", {"update_failed_start_anyway"}},
      {"PanelLoading/ParentBrand/Txt-Download", {"update_no_room", "update_failed_start_anyway"}},
  };
  for (const auto& [path, keys] : lines) {
    const Ref<Text> line = Find(path)->Get<Text>();
    const std::string shown = line->GetText();
    for (const auto& texts : bootTexts.items()) {
      Shared<StoredSettings>().SetString("qyv.Zembrel-LangType", texts.key());
      for (const char* key : keys) {
        line->SetText(boot::GetTextBy(key));
        EXPECT_FALSE(line->Layout().truncated) << path << " " << texts.key() << " " << key;
      }
    }
    line->SetText(shown);
  }
  Shared<StoredSettings>().SetString("qyv.Zembrel-LangType", "English");
  Until("HomePanel");
}

TEST_F(BootRoad, AnAcceptedUpdateKilledMidwayWaitsForTheServiceAndGoesOnWithoutAQuestion) {
  PlayedTheOlderBuild();
  // Files come a batch of 32 at a time: the first batch is kept when the game is killed.
  OfferUpdate(40, 100 * 1024);
  Start();
  RunUntil([&] { return IsVisible("PanelLoading/TipWindow"); });
  Tap("Window/Btn-Yes");
  std::string first;
  RunUntil([&] {
    first = DownloadLine();
    return first.find(" / ") != std::string::npos && first.find(": 0.00B") == std::string::npos;
  });
  EXPECT_THAT(first, HasSubstr(" / 3.91MB"));
  const auto cached = [&] { return DataPath() / "Bundles" / boot::BundleUpdates::kBundle; };
  const auto inTheCache = [&] {
    int files = 0;
    for (int i = 0; i < 40; ++i) files += std::filesystem::exists(cached() / fmt::format("data/part{}.bin", i));
    return files;
  };
  RunUntil([&] { return inTheCache() >= 32; });
  // A quit here would let the download finish: what a kill leaves is the first batch, without the manifest.
  int missing = 0;
  Relaunch([&] {
    std::filesystem::remove(cached() / "manifest.json");
    for (int i = 32; i < 40; ++i) std::filesystem::remove(cached() / fmt::format("data/part{}.bin", i));
    missing = 40 - inTheCache();
  });
  ASSERT_LT(missing, 40);
  Shared<StoredSettings>().SetInt(kMustUpdate, 1);

  Drive("net down");
  Start();
  constexpr auto kTimeout = "The server does not answer.";
  int timeouts = 0;
  std::string shown;
  for (const double until = Time::UnscaledSeconds() + 12; Time::UnscaledSeconds() < until;) {
    Frames(1);
    const std::string info = IsVisible("PanelLoading/Info") ? TextOf("PanelLoading/Info") : "";
    if (info == kTimeout && shown != kTimeout) ++timeouts;
    shown = info;
  }
  EXPECT_GE(timeouts, 3) << "the server is asked again every two seconds and more";
  EXPECT_EQ(shown, kTimeout);
  Look("net-timeout");
  EXPECT_EQ(Top(), "") << "an accepted update comes before the game";
  EXPECT_EQ(MustUpdate(), 1);

  Drive("net up");
  std::string resumed;
  RunUntil([&] {
    resumed = DownloadLine();
    return resumed.find(" / ") != std::string::npos;
  });
  EXPECT_FALSE(IsVisible("PanelLoading/TipWindow")) << "no second question";
  EXPECT_THAT(resumed, HasSubstr("/ " + boot::AOTUtils::GetSizeInfoByFileLength(missing * 100 * 1024)))
      << "only what is missing is downloaded";
  Until("HomePanel");
  EXPECT_EQ(MustUpdate(), 0);
  TakeLog(LogLevel::Warning);
  TakeLog(LogLevel::Error);
}

// Started without the service, nobody is signed in, so the older board offers no picker for the player's clear effect,
// which it could neither read nor keep.
TEST_F(BootRoad, WithNobodySignedInTheOlderBoardOffersNoEffectPicker) {
  PlayedTheOlderBuild();
  Drive("net down");
  Start();
  RunUntil([&] { return Top() == "PanelStart" && IsVisible("PanelStart/Classic"); });
  Tap("PanelStart/Classic");
  RunUntil([&] { return Top() == "PanelGame"; });
  Wait(2);
  EXPECT_FALSE(IsVisible("PanelGame/VFXSelect"));
}

// A start-up that fails ends the loading at once: the start screen of its own opens on the local records, without
// waiting out the 6 s and without a window, and the next start that goes through reaches the home.
TEST_F(BootRoad, AFailedStartUpOpensTheStartScreenOfItsOwnAtOnceAndTheNextStartReachesTheHome) {
  PlayedTheOlderBuild();
  // A save that is there but fails to be read, as on a failing disk.
  std::filesystem::create_symlink("/proc/self/mem", DataPath() / shell::GameConfigDao::kFile);
  const double from = Time::UnscaledSeconds();
  Start();
  RunUntil([&] { return Top() == "PanelStart" && IsVisible("PanelStart/Classic"); });
  EXPECT_LT(Time::UnscaledSeconds() - from, 6) << "the failure does not wait for the timer";
  EXPECT_TRUE(Shared<roads::BootStartup>().InitOvertime);
  EXPECT_FALSE(Shared<roads::BootStartup>().selfInited);
  EXPECT_FALSE(IsVisible("PanelLoading/Window-NetError"));
  EXPECT_FALSE(boot::FindSceneObject("HomePanel")) << "nothing reads the player's record";
  EXPECT_THAT(TakeLog(LogLevel::Error), testing::Contains(HasSubstr("gameData.json")));
  Tap("PanelStart/Classic");
  RunUntil([&] { return Top() == "PanelGame"; });

  Relaunch([&] { std::filesystem::remove(DataPath() / shell::GameConfigDao::kFile); });
  Launch();
  Until("HomePanel");
  EXPECT_FALSE(Shared<roads::BootStartup>().InitOvertime);
  TakeLog(LogLevel::Warning);
  TakeLog(LogLevel::Error);
}

TEST_F(BootRoad, WithoutTheServiceAStartScreenOfItsOwnOpensAfterSixSecondsAndGivesWayToTheHomeOnceStartUpIsDone) {
  PlayedTheOlderBuild();
  Drive("net down");
  Start();
  Wait(5);
  EXPECT_TRUE(boot::PanelLoading::Showing());
  Wait(2);
  EXPECT_TRUE(Shared<roads::BootStartup>().InitOvertime);
  RunUntil([&] { return Top() == "PanelStart"; });
  RunUntil([&] { return IsVisible("PanelStart/Classic"); });
  Look("start-alone");
  EXPECT_FALSE(boot::FindSceneObject("HomePanel")) << "nothing reads the player's record before sign-in";

  Drive("net up");
  RunUntil([] { return Shared<roads::BootStartup>().selfInited; });
  Wait(1);
  EXPECT_EQ(Top(), "PanelStart") << "it stays until it is shown again";

  Tap("PanelStart/Classic");
  RunUntil([&] { return Top() == "PanelGame"; });
  Tap("PanelGame/Settings");
  RunUntil([&] { return Top() == "GroupSettings"; });
  Tap("Window/HomeRow/Home");
  Until("HomePanel");
  EXPECT_FALSE(Shared<roads::BootLoading>().startScreenStandAlone);
  RunUntil([&] { return StartButtonsShown(); });
  TakeLog(LogLevel::Warning);
  TakeLog(LogLevel::Error);
}

// Another device takes the account while this one starts: the question stays in sight, over the loading screen and
// the older start screen, and the home comes once the player has taken the account back.
TEST_F(BootRoad, AnAccountTakenDuringTheStartIsAskedAboutBeforeTheHome) {
  PlayedTheOlderBuild();
  Start();
  const Ref<launch::GameManager> manager = boot::FindSceneObject("GameManager")->Get<launch::GameManager>();
  const auto takeover = manager->LoadingProgress().Subscribe([&](float value) {
    if (value != 0.3f) return;
    platform::RealtimeClient().EmbeddedService()->Set("users/" + social::User::Id() + "/lastConnectedDevice", "tablet");
  });
  RunUntil([&] { return Top() == "OkCancelPanel"; });
  Wait(5);
  Look("taken");
  EXPECT_EQ(Top(), "OkCancelPanel");
  EXPECT_TRUE(IsVisible("OK"));
  EXPECT_FALSE(boot::PanelLoading::Showing()) << "the loading screen does not cover the question";
  EXPECT_FALSE(boot::FindSceneObject("HomePanel")) << "nothing is opened over the question";
  EXPECT_FALSE(platform::RealtimeClient().IsConnected());

  Tap("OK");
  Until("ForceRenamePanel");
  Tap("Draw");
  Tap("Save");
  Until("HomePanel");
  RunUntil([&] { return StartButtonsShown(); });
  EXPECT_TRUE(platform::RealtimeClient().IsConnected());
  Drive("sync");
  EXPECT_EQ(Cloud("lastConnectedDevice"), test::Json(Shared<Device>().UniqueId()).dump());
}

// `--scene older` is the boot's start scene with self-only on: its switches turn the current build's manager off and
// take the current panel stack and its group from the canvas, the boot enters the frame by name, and the frame's
// loader runs the older loading screen, which opens the older start screen on the frame's own stack.
class OlderAlone : public test::JourneyTest {
 protected:
  OlderAlone() { Shared<LaunchOptions>().scene = "older"; }
};

TEST_F(OlderAlone, TheRoadGoesThroughTheBootsSceneItsEntranceAndTheLoadingScreen) {
  Start("PanelGame");
  const Ref<Object> manager = boot::FindSceneObject("GameManager");
  ASSERT_TRUE(manager);
  EXPECT_FALSE(manager->IsActive());
  EXPECT_FALSE(manager->Get<launch::GameManager>()->IsStarted());
  const Ref<Object> canvas = World::Current().FindByName("Canvas");
  EXPECT_FALSE(canvas->Get<ui::UIStack>());
  EXPECT_FALSE(canvas->Get<CanvasGroup>());
  const Ref<Object> activing = World::Current().FindByName("Activing");
  ASSERT_TRUE(activing);
  EXPECT_EQ(activing->Parent()->Name(), "FrameThings");
  EXPECT_TRUE(frame::SceneLoader::Its().LoadingPanel().As<boot::PanelLoading>());
  EXPECT_FALSE(boot::PanelLoading::Showing());
  EXPECT_FALSE(boot::FindSceneObject("PanelLoading")->IsActive());
  EXPECT_TRUE(frame::Global::Its().loadOver);
}

// With the developer's options, the older build plays the copies of its levels that a developer puts in the data
// folder: here the tutorial's first step with one more block in its corner.
TEST_F(OlderAlone, WithTheDevelopersOptionsTheDataFoldersCopiesOfTheLevelsArePlayed) {
  Shared<LaunchOptions>().dev = true;
  const std::filesystem::path copies = DataPath() / "Temp/TextData/TutorialLevels";
  std::filesystem::create_directories(copies);
  for (const char* step : {"Tutorial_0", "Tutorial_1", "Tutorial_2"}) {
    const std::string shipped = fmt::format("data/older/TextData/TutorialLevels/{}.json", step);
    nlohmann::json level = nlohmann::json::parse(Shared<Assets>().ReadText(shipped));
    if (std::string_view(step) == "Tutorial_0")
      level["board"].push_back({{"pos", {0, 0}}, {"color", "red"}, {"gem", ""}});
    std::ofstream(copies / fmt::format("{}.json", step)) << level.dump();
  }
  Start("PanelGame");
  Drive("wait 1");
  const auto rows = Drive("board")["rows"];
  EXPECT_EQ(rows[0].get<std::string>()[0], '#');
  EXPECT_EQ(rows[3], "###...##");
}

}  // namespace
}  // namespace zembrel
