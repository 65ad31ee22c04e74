#include <algorithm>
#include <functional>
#include <tuple>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/assets/bitmap.h"
#include "engine/assets/sprite.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/image.h"
#include "engine/canvas/text.h"
#include "engine/core/install.h"
#include "engine/render/text/text_layout.h"
#include "engine/scene/templates.h"
#include "engine/sprites/world_sprite.h"
#include "minigames/pavlune/level_items.h"
#include "minigames/pavlune/level_objects.h"
#include "minigames/pavlune/map_items.h"
#include "services/localization/localization.h"
#include "services/localization/localization_dictionary.h"
#include "support/backend_test.h"
#include "support/engine/engine_test.h"

namespace zembrel::pavlune {
namespace {

using CityTemplates = test::EngineTest;

// Under an inactive parent no hook runs, so a panel needs neither its argument nor a running game. Every field, path,
// sprite and text key of the city's templates must resolve.
TEST_F(CityTemplates, EachOneInstantiatesAndNamesOnlyTextsThatExist) {
  // The panels' labels are in the host's texts, which the bundle's own sit beside once it is mounted.
  const std::filesystem::path bundle = AssetFolder() / "bundles/pavlune";
  Shared<Assets>().Mount(bundle);
  const auto english = Shared<Assets>().ReadJson("lang/localization_EN.json");
  Shared<Templates>().AddFolder(bundle / "templates", "pavlune");
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  int seen = 0;
  for (const std::string& name : Shared<Templates>().Names()) {
    if (!name.starts_with("pavlune.")) continue;
    ++seen;
    try {
      for (const Ref<Text>& label : Instantiate(name, shelf)->GetAllInChildren<Text>(Inactive::Include)) {
        EXPECT_TRUE(label->TextKey().empty() || english.contains(label->TextKey()))
            << label->GetObject().Path() << " shows the unknown text @" << label->TextKey();
      }
    } catch (const std::exception& error) {
      ADD_FAILURE() << name << ": " << error.what();
    }
  }
  EXPECT_GE(seen, 15);
}

// A level names the city's sprites, skeletons and components in full from a bundle of its own.
TEST_F(CityTemplates, MadeLevelsInstantiateWithTheCitysBundleMounted) {
  Shared<Assets>().Mount(AssetFolder() / "bundles/pavlune");
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  for (const int number : {1, 10, 30, 120}) {
    const std::string bundle = fmt::format("pavlune_level_{:03}", number);
    Shared<Assets>().Mount(AssetFolder() / "bundles" / bundle);
    Shared<Templates>().AddFolder(AssetFolder() / "bundles" / bundle / "templates", bundle);
    try {
      const Ref<Object> level = Instantiate(fmt::format("{}.PavluneLevel{:03}", bundle, number), shelf);
      EXPECT_TRUE(level->Get<LevelSettings>()) << bundle;
      EXPECT_GT(level->Find("Map/Target")->ChildCount(), 0) << bundle;
    } catch (const std::exception& error) {
      ADD_FAILURE() << bundle << ": " << error.what();
    }
  }
}

// The compass needle stands under the goal item that it shows and bobs up at it, so its drawing has its tip towards the
// item, whichever way the picture itself points.
TEST_F(CityTemplates, TheCompassNeedlesTipPointsAtTheItemItStandsUnder) {
  const std::filesystem::path bundle = AssetFolder() / "bundles/pavlune";
  Shared<Assets>().Mount(bundle);
  Shared<Templates>().AddFolder(bundle / "templates", "pavlune");
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  const Ref<Object> scene = Instantiate("pavlune.GamePlay_Pavlune", shelf);
  const Ref<Object> needle = scene->Find("Needle");
  const Ref<SpriteRenderer> drawing = needle->GetInChildren<SpriteRenderer>(Inactive::Include);
  ASSERT_TRUE(drawing);

  // The tip is the end of the picture whose rows are the narrowest.
  const Bitmap picture = drawing->GetSprite().ReadPixels();
  const auto inked = [&](int row) {
    int count = 0;
    for (int x = 0; x < picture.width; ++x) count += picture.GetPixel(x, row).a > 128 ? 1 : 0;
    return count;
  };
  int bottom = 0;
  int top = 0;
  for (int row = 0; row < picture.height / 4; ++row) {
    bottom += inked(row);
    top += inked(picture.height - 1 - row);
  }
  ASSERT_NE(bottom, top) << "the picture has no tip";
  const Vec4 tipInPicture(0, bottom < top ? -1 : 1, 0, 0);

  const Ref<Object> house = Object::Create("House", shelf);
  house->SetWorldPosition(Vec3(100, 5, 0));
  const Ref<ClickableItem_Pavlune> item = house->Add<ClickableItem_Pavlune>();
  CompassNeedle compass(needle, scene);
  compass.Point({{"house", {item}}}, 1);
  ASSERT_EQ(needle->Parent().Get(), house.Get());
  const Vec3 tip(drawing->GetObject().WorldMatrix() * tipInPicture);
  const Vec3 towardsItem = house->WorldPosition() - drawing->GetObject().WorldPosition();
  EXPECT_GT(glm::dot(Vec2(tip), Vec2(towardsItem)), 0) << "the needle points away from the item";
}

// The panels as a player sees them, before their code fills them in: no label shows a raw key, in a language of
// longer words and in one written from the right. With ZEMBREL_SHOTS set to a folder, leaves a picture of each there.
// A signed-in player, whose balance the coin labels follow.
class CityPanelLooks : public test::BackendTest {
 protected:
  // Shows each of the city's `panels` on a screen of its own, in every language, and hands it to `check` once it has
  // been laid out.
  void ShowInEveryLanguage(std::initializer_list<const char*> panels,
                           const std::function<void(const Ref<Object>&)>& check) {
    const std::filesystem::path bundle = AssetFolder() / "bundles/pavlune";
    Shared<Assets>().Mount(bundle);
    Shared<Templates>().AddFolder(bundle / "templates", "pavlune");
    for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
      const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
      Await(texts->LoadAsync(language));
      services::Localization::Instance().SetDictionary(texts);
      for (const char* panel : panels) {
        SCOPED_TRACE(fmt::format("{} {}", language, panel));
        const Ref<Canvas> screen = Canvas::Create();
        const Ref<Object> shown = Instantiate(fmt::format("pavlune.{}", panel), screen->GetObject());
        shown->FillParent();
        Frames(2);
        check(shown);
        screen->GetObject().Destroy();
        Frames(1);
      }
    }
  }

  Player player = AddPlayer("bo");
};

TEST_F(CityPanelLooks, EveryPanelShowsItsTextsInEnglishGermanAndArabic) {
  const std::filesystem::path bundle = AssetFolder() / "bundles/pavlune";
  Shared<Assets>().Mount(bundle);
  Shared<Templates>().AddFolder(bundle / "templates", "pavlune");
  const char* panels[] = {"HomePanel_Pavlune",       "BoosterSelectPanel_Pavlune", "GamePanel_Pavlune",
                          "OutOfSlotsPanel_Pavlune", "TimeUpPanel_Pavlune",        "InGameItemPurchasePanel_Pavlune",
                          "FailedPanel_Pavlune",     "VictoryPanel_Pavlune",       "SettingPanel_Pavlune",
                          "PausePanel_Pavlune",      "NoNetworkTipsPanel_Pavlune", "Pavlune_WinningStreakInfoPanel",
                          "ModeSelectPanel_Pavlune"};
  for (const char* language : {"EN", "DE", "AR"}) {
    // The host's texts, read with the bundle mounted: its own texts sit beside them.
    const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
    Await(texts->LoadAsync(language));
    services::Localization::Instance().SetDictionary(texts);
    for (const char* panel : panels) {
      const Ref<Canvas> screen = Canvas::Create();
      const Ref<Object> shown = Instantiate(fmt::format("pavlune.{}", panel), screen->GetObject());
      shown->FillParent();
      // The home screen opens behind a mask that its code fades away.
      if (const Ref<Object> fade = shown->Find("FadeIn")) fade->SetActive(false);
      Frames(2);
      for (const Ref<Text>& label : shown->GetAllInChildren<Text>()) {
        if (!label->TextKey().empty()) EXPECT_NE(label->GetText(), label->TextKey()) << language << " " << panel;
      }
      if (const char* folder = std::getenv("ZEMBREL_SHOTS")) {
        headless::SaveScreenshot(fmt::format("{}/{}-{}.png", folder, panel, language));
      }
      screen->GetObject().Destroy();
      Frames(1);
    }
  }
  // Without a running game, panels that look for the play engine say that it is missing.
  TakeLog(LogLevel::Error);
}

// A pop-up's title, however long the language's words, keeps its letters clear of the close button in the corner.
TEST_F(CityPanelLooks, APopupsTitleKeepsClearOfItsCloseButton) {
  const std::filesystem::path bundle = AssetFolder() / "bundles/pavlune";
  Shared<Assets>().Mount(bundle);
  Shared<Templates>().AddFolder(bundle / "templates", "pavlune");
  // Each panel, the path of its title and of its close button.
  const std::tuple<const char*, const char*, const char*> panels[] = {
      {"TimeUpPanel_Pavlune", "Window/Title", "Window/Close"},
      {"OutOfSlotsPanel_Pavlune", "Window/Title", "Window/Close"},
      {"ModeSelectPanel_Pavlune", "Sheet/Title", "Sheet/Close"},
      {"FailedPanel_Pavlune", "Window/Banner/Title", "Window/Close"},
      {"VictoryPanel_Pavlune", "Window/Banner/Title", "Window/Close"},
      {"PausePanel_Pavlune", "Window/Banner/Title", "Window/Close"},
      {"SettingPanel_Pavlune", "Window/Banner/Title", "Window/Close"},
      {"Pavlune_WinningStreakInfoPanel", "Window/Banner/Title", "Window/Close"}};
  for (const char* language : {"EN", "ES", "DE", "FR", "RU", "JA", "ZH", "AR"}) {
    const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
    Await(texts->LoadAsync(language));
    services::Localization::Instance().SetDictionary(texts);
    for (const auto& [panel, title, closePath] : panels) {
      const Ref<Canvas> screen = Canvas::Create();
      const Ref<Object> shown = Instantiate(fmt::format("pavlune.{}", panel), screen->GetObject());
      shown->FillParent();
      Frames(2);
      const Ref<Object> label = shown->Find(title);
      const Ref<Object> close = shown->Find(closePath);
      if (!label || !close) {
        ADD_FAILURE() << panel << " has no " << title << " or no " << closePath;
      } else {
        EXPECT_NE(label->Get<Text>()->GetText(), "") << language << " " << panel;
        const Rect ink = LocalToScreen(*label).Bounds(label->Get<Text>()->Layout().bounds);
        EXPECT_FALSE(ink.Overlaps(ScreenRect(*close)))
            << language << " " << panel << ": " << label->Get<Text>()->GetText();
      }
      screen->GetObject().Destroy();
      Frames(1);
    }
  }
  TakeLog(LogLevel::Error);
}

// The two cards that carry their title inside, in place of a banner, hold it on the tinted band across their top, in
// every language.
TEST_F(CityPanelLooks, ACardsTitleStandsOnTheBandAcrossItsTop) {
  ShowInEveryLanguage({"TimeUpPanel_Pavlune", "OutOfSlotsPanel_Pavlune"}, [](const Ref<Object>& shown) {
    const Ref<Object> window = shown->Find("Window");
    const Sprite& card = window->Get<Image>()->GetSprite();
    // Down the card's middle from its top: its rim, the band's tint, then the plain card that the slice stretches.
    const Bitmap pixels = card.ReadPixels();
    const float pixelsPerUnit = static_cast<float>(pixels.height) / card.Size().y;
    const int x = pixels.width / 2;
    const float stretched = (card.Border().top + card.Size().y - card.Border().bottom) / 2;
    const Rgba8 plain = pixels.At(x, static_cast<int>(stretched * pixelsPerUnit));
    int band = 0;
    while (band < pixels.height && pixels.At(x, band) != plain) ++band;
    // The band lies in the slice's top border, which keeps its size however tall the card is drawn.
    const float bandUnits = static_cast<float>(band) / pixelsPerUnit;
    ASSERT_LE(bandUnits, card.Border().top);
    const Rect drawn = ScreenRect(*window);
    const float bandBottom = drawn.Max().y - bandUnits * drawn.Height() / window->LocalRect().Height();
    const Ref<Object> title = window->Find("Title");
    const Rect ink = LocalToScreen(*title).Bounds(title->Get<Text>()->Layout().bounds);
    EXPECT_GE(ink.min.y, bandBottom) << title->Get<Text>()->GetText();
    EXPECT_LE(ink.Max().y, drawn.Max().y) << title->Get<Text>()->GetText();
  });
  TakeLog(LogLevel::Error);
}

// The streak badge's two lines stand on its face, between the lit band across its top and the lip under it, with air
// above the title and below the count, on the win card and on the home, in every language.
TEST_F(CityPanelLooks, TheStreakBadgesLinesStandClearOfItsBandAndLip) {
  constexpr float kAir = 16;
  // How far a line's letters reach above and below its baseline, outline and shadow included; the count is digits.
  const auto inkOf = [](const Object& object) {
    const Text& text = *object.Get<Text>();
    const TextEffects effects = text.Effects();
    const float baseline = text.Layout().lines.front().baseline;
    const float top = baseline + kCapHeight * text.Layout().size + effects.outline + std::max(0.f, effects.shadow.y);
    const float bottom = baseline - effects.outline + std::min(0.f, effects.shadow.y);
    const Affine toScreen = LocalToScreen(object);
    return std::pair(toScreen(Vec2(0, top)).y, toScreen(Vec2(0, bottom)).y);
  };
  ShowInEveryLanguage({"VictoryPanel_Pavlune", "HomePanel_Pavlune"}, [&](const Ref<Object>& shown) {
    const Ref<Object> badge = shown->FindDeep("Streak");
    const Sprite& plate = badge->Get<Image>()->GetSprite();
    // Down the plate's middle: the band's light from the top, the lip's shade from the bottom, the face between.
    const Bitmap pixels = plate.ReadPixels();
    const int x = pixels.width / 2;
    const Rgba8 face = pixels.At(x, pixels.height / 2);
    int band = 0;
    while (band < pixels.height && pixels.At(x, band) != face) ++band;
    while (band < pixels.height && pixels.At(x, band) == face) ++band;
    while (band < pixels.height && pixels.At(x, band) != face) ++band;
    int lip = 0;
    while (lip < pixels.height && pixels.At(x, pixels.height - 1 - lip) != face) ++lip;
    // Both lie in the slice's borders, which keep their size however tall the badge is drawn.
    const float pixelsPerUnit = static_cast<float>(pixels.height) / plate.Size().y;
    ASSERT_LE(static_cast<float>(band) / pixelsPerUnit, plate.Border().top);
    ASSERT_LE(static_cast<float>(lip) / pixelsPerUnit, plate.Border().bottom);
    const Rect drawn = ScreenRect(*badge);
    const float scale = drawn.Height() / badge->LocalRect().Height();
    const float faceTop = drawn.Max().y - static_cast<float>(band) / pixelsPerUnit * scale;
    const float faceBottom = drawn.min.y + static_cast<float>(lip) / pixelsPerUnit * scale;
    const auto [titleTop, titleBottom] = inkOf(*badge->Find("Title"));
    const auto [countTop, countBottom] = inkOf(*badge->Find("Count"));
    EXPECT_GE(faceTop - titleTop, kAir) << badge->Find("Title")->Get<Text>()->GetText() << " sits against the band";
    EXPECT_GE(countBottom - faceBottom, kAir) << "the count sits on the lip";
    EXPECT_GE(titleBottom, countTop) << "the lines run into each other";
  });
  TakeLog(LogLevel::Error);
}

// The extra time's picture carries a green plus. On the booster tiles of the booster choice and the failed card, the
// stock's plate and the tick of a chosen booster stand at the tile's top right, and neither may cover that plus.
TEST_F(CityPanelLooks, TheExtraTimesPlusShowsBesideItsStockAndItsTick) {
  const std::filesystem::path bundle = AssetFolder() / "bundles/pavlune";
  Shared<Assets>().Mount(bundle);
  Shared<Templates>().AddFolder(bundle / "templates", "pavlune");
  const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
  Await(texts->LoadAsync("EN"));
  services::Localization::Instance().SetDictionary(texts);
  for (const char* panel : {"BoosterSelectPanel_Pavlune", "FailedPanel_Pavlune"}) {
    SCOPED_TRACE(panel);
    const Ref<Canvas> screen = Canvas::Create();
    const Ref<Object> shown = Instantiate(fmt::format("pavlune.{}", panel), screen->GetObject());
    shown->FillParent();
    Frames(2);
    const Ref<Object> tile = shown->Find("Window/Detail/ExtraTime");
    ASSERT_TRUE(tile);
    const Ref<Object> icon = tile->Find("Icon");
    const Bitmap pixels = icon->Get<Image>()->GetSprite().ReadPixels();
    const Rect drawn = ScreenRect(*icon);
    // The plus's green disc, in screen units.
    Vec2 low{1e9f}, high{-1e9f};
    for (int y = 0; y < pixels.height; ++y) {
      for (int x = 0; x < pixels.width; ++x) {
        const Rgba8 p = pixels.At(x, y);
        if (p.a < 200 || p.g < 150 || p.r > 120 || p.b > 150) continue;
        const Vec2 at{drawn.min.x + (x + 0.5f) * drawn.Width() / pixels.width,
                      drawn.Max().y - (y + 0.5f) * drawn.Height() / pixels.height};
        low = glm::min(low, at);
        high = glm::max(high, at);
      }
    }
    ASSERT_LT(low.x, high.x) << "no green plus in the picture";
    const Rect plus = Rect::FromCorners(low, high);
    EXPECT_FALSE(plus.Overlaps(ScreenRect(*tile->Find("Count"))));
    EXPECT_FALSE(plus.Overlaps(ScreenRect(*tile->Find("Tick"))));
    screen->GetObject().Destroy();
    Frames(1);
  }
  TakeLog(LogLevel::Error);
}

// The in-level boosters run the way a line runs, as the top bar and the booster choice do.
TEST_F(CityPanelLooks, TheLevelsBoostersRunFromWhereALineStarts) {
  const std::filesystem::path bundle = AssetFolder() / "bundles/pavlune";
  Shared<Assets>().Mount(bundle);
  Shared<Templates>().AddFolder(bundle / "templates", "pavlune");
  for (const auto& [language, fromTheRight] : {std::pair{"EN", false}, std::pair{"AR", true}}) {
    const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
    Await(texts->LoadAsync(language));
    services::Localization::Instance().SetDictionary(texts);
    const Ref<Canvas> screen = Canvas::Create();
    const Ref<Object> shown = Instantiate("pavlune.GamePanel_Pavlune", screen->GetObject());
    shown->FillParent();
    Frames(2);
    std::vector<float> xs;
    for (const char* booster : {"Magnet", "Undo", "Compass", "Freeze"}) {
      xs.push_back(ScreenRect(*shown->Find(fmt::format("BottomBar/{}", booster))).Center().x);
    }
    if (fromTheRight) std::ranges::reverse(xs);
    EXPECT_TRUE(std::ranges::is_sorted(xs)) << language;
    EXPECT_NEAR(ScreenRect(*shown->Find("BottomBar/Bar")).Center().x, ScreenRect(*shown).Center().x, 1) << language;
    screen->GetObject().Destroy();
    Frames(1);
  }
  TakeLog(LogLevel::Error);
}

// A button's icon stands where its line starts, before its label, as the host's buttons do: the coin of a continue or
// a pack paid in coins, the retry's arrow and the film of an ad.
TEST_F(CityPanelLooks, AButtonsIconStandsWhereALineStarts) {
  const std::filesystem::path bundle = AssetFolder() / "bundles/pavlune";
  Shared<Assets>().Mount(bundle);
  Shared<Templates>().AddFolder(bundle / "templates", "pavlune");
  const std::tuple<const char*, const char*, const char*, const char*> buttons[] = {
      {"OutOfSlotsPanel_Pavlune", "Window/Continue", "Coin", "Label"},
      {"TimeUpPanel_Pavlune", "Window/Continue", "Coin", "Label"},
      {"FailedPanel_Pavlune", "Window/Retry", "Icon", "Label"},
      {"InGameItemPurchasePanel_Pavlune", "Window/Buy", "Coin", "Cost"},
      {"InGameItemPurchasePanel_Pavlune", "Window/Ad", "Video", "Label"},
      {"InGameItemPurchasePanel_Pavlune", "Window/AdGrey", "Video", "Label"}};
  for (const auto& [language, fromTheRight] : {std::pair{"EN", false}, std::pair{"AR", true}}) {
    const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
    Await(texts->LoadAsync(language));
    services::Localization::Instance().SetDictionary(texts);
    for (const auto& [panel, path, iconName, labelName] : buttons) {
      SCOPED_TRACE(fmt::format("{} {} {}", language, panel, path));
      const Ref<Canvas> screen = Canvas::Create();
      const Ref<Object> shown = Instantiate(fmt::format("pavlune.{}", panel), screen->GetObject());
      shown->FillParent();
      Frames(2);
      const Ref<Object> button = shown->Find(path);
      const Ref<Object> label = button->Find(labelName);
      const float icon = ScreenRect(*button->Find(iconName)).Center().x;
      EXPECT_EQ(icon > ScreenRect(*label).Center().x, fromTheRight);
      EXPECT_EQ(icon > ScreenRect(*button).Center().x, fromTheRight);
      const Rect area = ScreenRect(*button);
      const Rect text = ScreenRect(*label);
      EXPECT_TRUE(text.min.x >= area.min.x && text.Max().x <= area.Max().x);
      screen->GetObject().Destroy();
      Frames(1);
    }
  }
  TakeLog(LogLevel::Error);
}

// The streak's explanation has room for its words at the size it is set in, in every language: a box too small for them
// draws them shrunk.
TEST_F(CityPanelLooks, TheStreaksExplanationIsDrawnAtItsSizeInEveryLanguage) {
  ShowInEveryLanguage({"Pavlune_WinningStreakInfoPanel"}, [](const Ref<Object>& shown) {
    const Ref<Object> about = shown->FindDeep("About");
    const Text& text = *about->Get<Text>();
    EXPECT_EQ(text.Layout().size, text.FontSize()) << text.GetText();
    EXPECT_FALSE(ScreenRect(*about).Overlaps(ScreenRect(*shown->FindDeep("Flame"))));
    EXPECT_FALSE(ScreenRect(*about).Overlaps(ScreenRect(*shown->FindDeep("Tiers"))));
    const Rect window = ScreenRect(*shown->FindDeep("Window"));
    EXPECT_EQ(window.Intersection(ScreenRect(*about)), ScreenRect(*about)) << "it stays on the card";
  });
  TakeLog(LogLevel::Error);
}

}  // namespace
}  // namespace zembrel::pavlune
