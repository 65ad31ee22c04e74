#include "engine/async/wait.h"
#include "engine/host/stored_settings.h"
#include "services/localization/languages_provider.h"
#include "services/localization/localized_labels.h"
#include "services/text/string_similarity.h"
#include "support/engine/engine_test.h"

namespace zembrel::services {
namespace {

using testing::ElementsAre;

class TwoLanguages : public LocalizationDictionary {
  Task<std::string> LoadLanguageAsync(std::string language, Progress, CancellationToken) override {
    co_await NextFrame();
    co_return language;
  }
  Table Deserialize(const std::string& content) const override {
    if (content == "EN") return {{"hello", "Hello"}, {"days", "{0} of {1} days"}};
    if (content == "FR") return {{"hello", "Salut"}, {"days", "{0} jours sur {1}"}};
    throw KeyNotFound(content);
  }
};
ZEMBREL_COMPONENT(TwoLanguages);

// French takes longer to load than English, so that a choice of English made while French loads finishes first.
class SlowFrench : public TwoLanguages {
  Task<std::string> LoadLanguageAsync(std::string language, Progress, CancellationToken) override {
    for (int frame = 0; frame < (language == "FR" ? 5 : 1); ++frame) co_await NextFrame();
    co_return language;
  }
};
ZEMBREL_COMPONENT(SlowFrench);

class Texts : public test::EngineTest {
 protected:
  // Shows English, chooses French, whose texts are slow to come, and `later` a frame after; both loads have ended on
  // return.
  Ref<LocalizationDictionary> ChooseSlowFrenchThen(const std::string& later) {
    const Ref<LocalizationDictionary> slow = Build("<SlowFrench/>")->Get<SlowFrench>();
    Await(slow->LoadAsync("EN"));
    auto& localization = Localization::Instance();
    localization.SetDictionary(slow);
    localization.SetLanguage("FR");
    Frames(1);
    localization.SetLanguage(later);
    Frames(12);
    return slow;
  }

  Ref<LocalizationDictionary> dictionary = Build("<TwoLanguages/>")->Get<TwoLanguages>();
};

TEST_F(Texts, ObserversHearEachLanguageOnceAndAFailedLoadChangesNothing) {
  std::vector<std::string> heard;
  const auto watch =
      dictionary->GetValueObservable("hello").Subscribe([&](const auto& text) { heard.push_back(text); });
  Await(dictionary->LoadAsync());
  Await(dictionary->LoadAsync("FR"));
  Await(dictionary->ReloadAsync());
  EXPECT_THROW(Await(dictionary->LoadAsync("XX")), KeyNotFound);
  EXPECT_THAT(heard, ElementsAre("hello", "Hello", "Salut"));
  EXPECT_EQ(dictionary->CurrentLanguage().Get(), "FR");
  EXPECT_EQ((*dictionary)["absent"], "absent");
}

TEST_F(Texts, EveryKindOfLabelFollowsTheChosenLanguage) {
  Await(dictionary->LoadAsync());
  auto& localization = Localization::Instance();
  localization.SetDictionary(dictionary);
  const auto labels = Build(R"(<Canvas>
    <LocalizationBinder><textItems text="Bound" key="hello"/></LocalizationBinder>
    <Text name="Keyed" text="@hello"/><Text name="Bound"/><LocalizationText name="Days" localizationKey="days"/>
  </Canvas>)");
  labels->GetInChildren<LocalizationText>()->Format({"2", "7"});
  int changes = 0;
  const auto watch = localization.Changed().Subscribe([&] { ++changes; });

  localization.SetLanguage("FR");
  localization.SetLanguage("FR");
  Frames(3);
  EXPECT_EQ(TextOf("Keyed") + TextOf("Bound") + TextOf("Days"), "SalutSalut2 jours sur 7");
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(Shared<StoredSettings>().GetString("Localization"), "FR");
  EXPECT_EQ(Tr("days", "{1}", 3), "{1} jours sur 3");
}

// A binder's item that names no label is passed over, at once and at every change, and the others still follow.
TEST_F(Texts, ABinderPassesOverAnItemWithoutALabel) {
  Await(dictionary->LoadAsync());
  const auto labels = Build(R"(<Canvas>
    <LocalizationBinder><textItems key="hello"/><textItems text="Kept" key="hello"/></LocalizationBinder>
    <Text name="Kept"/>
  </Canvas>)");
  labels->Get<LocalizationBinder>()->SetLocalizationDictionary(dictionary);
  Frames(1);
  EXPECT_EQ(TextOf("Kept"), "Hello");
  Await(dictionary->LoadAsync("FR"));
  EXPECT_EQ(TextOf("Kept"), "Salut");
}

// The game's own language screen loads the dictionary directly; a mini-game's choice of its earlier language must
// still load it, not be taken for the one already shown.
TEST_F(Texts, AChoiceMadeAgainAfterTheTextsChangedElsewhereLoadsIt) {
  Await(dictionary->LoadAsync());
  auto& localization = Localization::Instance();
  localization.SetDictionary(dictionary);
  int changes = 0;
  const auto watch = localization.Changed().Subscribe([&] { ++changes; });
  localization.SetLanguage("FR");
  Frames(3);
  Await(dictionary->LoadAsync("EN"));
  localization.SetLanguage("FR");
  localization.SetLanguage("FR");
  Frames(3);
  EXPECT_EQ(dictionary->CurrentLanguage().Get(), "FR");
  EXPECT_EQ(changes, 2);
}

// Of two choices made in quick succession, the texts shown are those of the later, as the choice kept is, even when the
// earlier one's texts arrive last.
TEST_F(Texts, TheLaterOfTwoQuickChoicesIsShownThoughTheEarliersTextsArriveLast) {
  const Ref<LocalizationDictionary> slow = ChooseSlowFrenchThen("EN");
  EXPECT_EQ(Localization::Instance().Language(), "EN");
  EXPECT_EQ(Shared<StoredSettings>().GetString("Localization", ""), "EN");
  EXPECT_EQ(slow->CurrentLanguage().Get(), "EN");
  EXPECT_EQ((*slow)["hello"], "Hello");
}

// A later choice whose texts fail to load is tried once: the earlier choice's texts, arriving after, are shown, and the
// failed choice is not loaded again until it is chosen again.
TEST_F(Texts, AFailedLaterChoiceIsNotLoadedAgainWhenTheEarliersTextsArrive) {
  const Ref<LocalizationDictionary> slow = ChooseSlowFrenchThen("XX");
  auto& localization = Localization::Instance();
  EXPECT_THAT(TakeLog(LogLevel::Unhandled), ElementsAre(testing::HasSubstr("XX")));
  EXPECT_EQ(slow->CurrentLanguage().Get(), "FR");
  EXPECT_EQ(localization.Language(), "XX");

  // Chosen again, it is tried again.
  localization.SetLanguage("XX");
  Frames(3);
  EXPECT_THAT(TakeLog(LogLevel::Unhandled), ElementsAre(testing::HasSubstr("XX")));
}

// A label filled from another key than its own, or from one though it has none, shows that key's text in the new
// language, not its own key's text or the old language's.
TEST_F(Texts, ALabelFilledFromAnyKeyFollowsTheChosenLanguage) {
  Await(dictionary->LoadAsync());
  auto& localization = Localization::Instance();
  localization.SetDictionary(dictionary);
  const auto labels = Build(R"(<Canvas>
    <LocalizationText name="Keyed" localizationKey="hello"/><LocalizationText name="Bare"/>
  </Canvas>)");
  Frames(1);
  for (const char* name : {"Keyed", "Bare"}) {
    labels->Find(name)->Get<LocalizationText>()->FormatByKey("days", {"2", "7"});
  }
  EXPECT_EQ(TextOf("Keyed") + "|" + TextOf("Bare"), "2 of 7 days|2 of 7 days");

  localization.SetLanguage("FR");
  Frames(3);
  EXPECT_EQ(TextOf("Keyed") + "|" + TextOf("Bare"), "2 jours sur 7|2 jours sur 7");
}

// A blank may be filled with another player's name, whose marks of direction must not reach the game's own words.
TEST(FormatText, AFilledInBlankKeepsItsDirectionToItself) {
  const struct {
    std::string arg;
    std::string text;
  } cases[] = {
      {"\u202ETobi", "Tobi asks"},        // an override that is never closed
      {"\u202BTobi\u202C", "Tobi asks"},  // an embedding, closed
      {"\u2069\u2067Tobi", "Tobi asks"},  // an isolate's end, then the start of another
      {"\u0645\u0631\u062D\u0628\u0627", "\u0645\u0631\u062D\u0628\u0627 asks"},  // Arabic letters stay
      {"Tobi\u200F", "Tobi\u200F asks"},                                          // a mark that opens no run stays
      {"{1}", "{1} asks"},
  };
  for (const auto& [arg, text] : cases) EXPECT_EQ(FormatText("{0} asks", {arg}), text) << arg;
}

TEST_F(Texts, ATemplateCanListTheLanguages) {
  const auto provider = Build(R"(<Object><SerializedLanguagesProvider>
    <languages keyName="FR" localizedName="Français"/><languages keyName="EN" localizedName="English"/>
  </SerializedLanguagesProvider></Object>)");
  const auto languages = Await(provider->Get<LanguagesProvider>()->GetLanguagesAsync());
  EXPECT_THAT(languages, ElementsAre(testing::FieldsAre("Français", "FR"), testing::FieldsAre("English", "EN")));
}

TEST(StringSimilarity, RanksNamesAsASearchNeeds) {
  EXPECT_EQ(MetricLcsDistance("Owls", "Owls"), 0);
  EXPECT_EQ(MetricLcsDistance("Owls", "owl"), 0.5);
  EXPECT_EQ(MetricLcsDistance("abc", "xyz"), 1);
  const std::tuple<const char*, const char*, int> cases[] = {
      {"Night Owls!", "night owls", 100}, {"Owls Night", "Night Owls", 95}, {"owls", "Night Owls", 90},
      {"Nigt Owls", "Night Owls", 95},    {"zzz", "Night Owls", 0},         {"?!", "Night Owls", 0},
  };
  for (const auto& [query, name, score] : cases) EXPECT_EQ(WeightedRatio(query, name), score) << query;
}

}  // namespace
}  // namespace zembrel::services
