/*
 * Shows the play screen's feedback: the counting score and best score, the pop-ups for score,
 * combo and a cleared board, the line effects, the record banner and the pulse at the score.
 * BoardGeometry turns lines and keypad numbers into the points where these stand. The pop-ups, the
 * count, the banner and the pulse run as coroutines that MyAsync starts under a fixed name, by
 * which ClearScore and the show and hide pair stop some of them. Numbers and words become cached
 * sprite units in GetSpriteFontUnitBy, and WriteRow lays them out. The effect objects are reused,
 * so a run first restores what the last one left changed.
 */
#include "older/score_feedback.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <optional>

#include "engine/assets/assets.h"
#include "engine/async/wait.h"
#include "engine/canvas/image.h"
#include "frame/audio_system.h"
#include "frame/my_async.h"
#include "frame/res_loader.h"
#include "frame/sprite_font.h"
#include "frame/tree_search.h"
#include "frame/ui_tools.h"
#include "older/game_const.h"
#include "older/scope.h"
#include "shell/art/piece_colored.h"
#include "shell/art/vfx_themes.h"
#include "ui/stepped_animations.h"

namespace zembrel::older {
namespace {

constexpr int kCentred = 0;
// Numbered as on the keypad of KeypadPoint, where 5 is the middle; the alignment calls take the
// same number.
constexpr int kCentre = 5;
// The share of the way from the lines' average point to the board's centre that ShowPosFor moves.
constexpr float kTowardCentre = 0.2f;

constexpr float kScoreSpace = -150;
constexpr float kComboSpace = -12;
constexpr float kPlusSpace = -90;
// The coloured words are separate sprites told apart by suffix: "Great" in cyan is "Great__3".
// Blue breaks the pattern with a single underscore.
constexpr std::pair<std::string_view, std::string_view> kWordSuffixes[] = {
    {"red", "__1"},    {"green", "__2"},  {"cyan", "__3"}, {"yellow", "__4"},
    {"purple", "__5"}, {"orange", "__6"}, {"blue", "_"}};

constexpr std::pair<std::string_view, Color> kLineColours[] = {
    {"red", Color{1, 0, 0, 1}},
    {"green", Color{63 / 255.f, 151 / 255.f, 35 / 255.f, 1}},
    {"blue", Color{50 / 255.f, 136 / 255.f, 194 / 255.f, 1}},
    {"yellow", Color{196 / 255.f, 169 / 255.f, 53 / 255.f, 1}},
    {"cyan", Color{33 / 255.f, 159 / 255.f, 178 / 255.f, 1}},
    {"purple", Color{127 / 255.f, 56 / 255.f, 159 / 255.f, 1}},
    {"orange", Color{178 / 255.f, 91 / 255.f, 42 / 255.f, 1}},
};

// 20 steps of 0.02 s make a count last about 0.4 s, however large the gain is.
constexpr int kCountUpSteps = 20;
constexpr float kTick = 0.02f;
constexpr Color kRecordGreen{0.6f, 1, 0.6f, 1};
constexpr float kRecordBgX = 0;  // The band stands behind the words.
constexpr float kRecordSeconds = 1;
// Both kinds of line effect last this long: the themed one is destroyed after it, the flash goes
// back to the pool.
constexpr float kLineEffectSeconds = 2;
constexpr float kLineFlashSeconds = 0.4f;

// The font names do two jobs in GetSpriteFontUnitBy: they are the cache's type and they choose the
// rule for the sprite's name.
const std::string kScoreFont = "score";
const std::string kComboFont = "combo";

// The whole number that a label shows, if it shows one.
std::optional<float> ShownNumber(const Text& label) {
  // Held in a local because from_chars works on pointers into the text.
  const std::string shown = label.GetText();
  float number = 0;
  const auto [end, error] = std::from_chars(shown.data(), shown.data() + shown.size(), number);
  // The number must use up the whole text: "120" gives 120, while "120 pts" and an empty label
  // give none.
  if (error != std::errc() || end != shown.data() + shown.size()) return std::nullopt;
  return number;
}

// A type that the table lacks gives white, so an unknown piece still gets a visible flash.
Color LineColour(std::string_view blockType) {
  for (const auto& [type, colour] : kLineColours) {
    if (type == blockType) return colour;
  }
  return Color::White();
}

// One unit for each character of the decimal text: 120 gives "1", "2", "0", and 0 gives a single
// "0".
std::vector<frame::ShowingSpriteInfo> Digits(const std::string& font, int number) {
  std::vector<frame::ShowingSpriteInfo> units;
  for (char digit : std::to_string(number)) units.push_back(GetSpriteFontUnitBy(font, std::string(1, digit)));
  return units;
}

// Replaces the row's content. The old children go before the check for empty units, so an empty
// list leaves a blank row and not the last number.
void WriteRow(const Ref<Object>& parent, const std::vector<frame::ShowingSpriteInfo>& units, float sizeFactor) {
  frame::DeleteChildren(*parent, false, true);
  if (units.empty()) return;
  frame::ShowUiSprites(*parent, kCentred, 0, Vec2(0), sizeFactor, units);
}

void Align(Object& object, Vec2 screenPos) { frame::UiTools::Its().AlignUiToScreenPos(object, screenPos, kCentre); }

// Beside the board's outer lines the combo's word and count would reach past the panel's edge: the badge moves in
// until all that it shows lies inside its parent.
void KeepInsideParent(Object& badge) {
  const Ref<Object> parent = badge.Parent();
  if (!parent) return;
  // Both extents start at 0, so the badge's own origin counts as part of what must fit, even when
  // every part lies to one side of it.
  float left = 0;
  float right = 0;
  for (const Ref<Object>& part : badge.Children()) {
    // Hidden parts take no room: for a first combo the count and the glow do not push the badge
    // inwards.
    if (!part->IsActive()) continue;
    const float x = part->LocalPosition().x;
    left = std::min(left, x + part->LocalRect().min.x);
    right = std::max(right, x + part->LocalRect().Max().x);
  }
  const Rect room = parent->LocalRect();
  Vec3 pos = badge.LocalPosition();
  // With a parent from -300 to 300 and parts that reach 120 to the right, a badge at 250 moves to
  // 180. The left limit is applied last, so it wins when the badge is wider than its parent.
  pos.x = std::max(std::min(pos.x, room.Max().x - right), room.min.x - left);
  badge.SetLocalPosition(pos);
}

}  // namespace

// Keys 1 to 3 lie at the far end of y, 4 to 6 in the middle and 7 to 9 at `zero`'s end. The span
// is one pitch less than the number of cells, as it runs from the first cell's point to the last
// one's: 8 cells at a pitch of 100 span 700, so key 5 is `zero` plus (350, 350). Any other number
// gives `zero`.
Vec2 BoardGeometry::KeypadPoint(int type) const {
  const float w = pitch.x * static_cast<float>(lenX - 1);
  const float h = pitch.y * static_cast<float>(lenY - 1);
  const float dx[] = {0, w / 2, w, 0, w / 2, w, 0, w / 2, w};
  const float dy[] = {h, h, h, h / 2, h / 2, h / 2, 0, 0, 0};
  if (type < 1 || type > 9) return zero;
  return zero + Vec2(dx[type - 1], dy[type - 1]);
}

// With isX the index picks the x and the point lies halfway along y; otherwise the two swap. Index
// 2 at a pitch of 100 is 200 from `zero`.
Vec2 BoardGeometry::LineCentre(bool isX, int idx) const {
  const float mid = isX ? pitch.y * static_cast<float>(lenY - 1) / 2 : pitch.x * static_cast<float>(lenX - 1) / 2;
  return isX ? Vec2(zero.x + pitch.x * static_cast<float>(idx), zero.y + mid)
             : Vec2(zero.x + mid, zero.y + pitch.y * static_cast<float>(idx));
}

// Averages the centres of the full lines, then moves a fifth of the way to the board's centre,
// which keeps a pop-up for an edge line off the edge. On an 8 by 8 board with pitch 100 and `zero`
// at the origin, column 0 alone averages (0, 350) and gives (70, 350).
Vec2 BoardGeometry::ShowPosFor(const std::vector<int>& fullXs, const std::vector<int>& fullYs) const {
  Vec2 sum{0};
  for (int x : fullXs) sum += LineCentre(true, x);
  for (int y : fullYs) sum += LineCentre(false, y);
  const size_t count = fullXs.size() + fullYs.size();
  // Without a full line there is nothing to average, and the division would be by zero; the
  // board's centre stands in.
  const Vec2 average = count == 0 ? KeypadPoint(kCentre) : sum / static_cast<float>(count);
  return average + (KeypadPoint(kCentre) - average) * kTowardCentre;
}

// A cleared board outranks the count. Fewer than two lines, negative counts included, earn no
// word, and five or more share the top one.
std::string GetPerformanceStringByEliminationCount(int count, bool isAllCleared) {
  if (isAllCleared) return "Unbelievable";
  switch (count) {
    case 0:
    case 1: return "";
    case 2: return "Good";
    case 3: return "Great";
    case 4: return "Excellent";
    default: return count < 0 ? "" : "Amazing";
  }
}

// Looks the unit up in the sprite font and, on the first request, works out the sprite's name and
// registers it. An empty type means a word or the plus sign: with a block type the word gets its
// colour's suffix, without one the text is the sprite's name as it stands.
frame::ShowingSpriteInfo GetSpriteFontUnitBy(const std::string& type, const std::string& str,
                                             const std::string& blockType) {
  frame::SpriteFont& font = frame::SpriteFont::Its();
  // The block type is part of the key, so the same word in two colours is cached as two units.
  const std::string key = str + blockType;
  if (const frame::ShowingSpriteInfo* known = font.GetFontSprite(type, key)) return *known;

  std::string name;
  float spaceLen = 0;
  if (type == kComboFont) {
    name = str;
    spaceLen = kComboSpace;
  } else if (type == kScoreFont) {
    name = str + "_1";
    spaceLen = kScoreSpace;
  } else if (type.empty() && blockType.empty()) {
    name = str;
    spaceLen = kPlusSpace;
  } else if (type.empty()) {
    for (const auto& [colour, suffix] : kWordSuffixes) {
      if (colour == blockType) name = str + std::string(suffix);
    }
  }
  // A type or colour that matches no rule leaves the name empty and gives an empty sprite. That
  // result is registered too, so later calls return it without another search.
  const frame::ShowingSpriteInfo unit{
      .sprite = name.empty() ? Sprite() : FindSprite(name), .sizeFactor = 1, .spaceLen = spaceLen};
  font.RegFontSprite(type, key, unit);
  return unit;
}

ZEMBREL_COMPONENT(ScoreFeedback);

void ScoreFeedback::Describe(Fields<ScoreFeedback>& f) {
  f.Base<frame::MyMono>();
  f.Add(FIELD(textScore)).Add(FIELD(textBestScore)).Add(FIELD(animScoreCombo)).Add(FIELD(animCombo));
  f.Add(FIELD(animScoreAndPerform)).Add(FIELD(animAllClear)).Add(FIELD(animNewRecord)).Add(FIELD(linesParent));
  f.Add(FIELD(vfxWidthForEliminate));
}

void ScoreFeedback::ClearScore() {
  frame::MyAsync& async = frame::MyAsync::Its();
  // These must match the names given to StartDebouncing below. They are stopped before the labels
  // are reset, since a count still running would write its next step over the "0".
  for (const char* name : {"ShowScoreComboAnim", "HideAnimScoreCombo", "PlayScoreAddingAnim", "animNewRecord"}) {
    async.Stop(name);
  }
  for (const Ref<Object>& shown : {animScoreCombo, animCombo, animScoreAndPerform, animAllClear, animNewRecord}) {
    shown->SetActive(false);
  }
  frame::UiTools::ShowInRichText(*textScore, "0");
  // Takes back the green that NewRecordBanner gives the score; the banner itself leaves it on.
  frame::UiTools::SetColorForRichText(*textScore, Color::White());
}

void ScoreFeedback::PlayScoreAddingAnim(int score, bool newRecord) {
  frame::MyAsync::Its()
      .StartDebouncing(
          "PlayScoreAddingAnim",
          [this, score, newRecord](CancellationSource cts) { return CountUp(score, newRecord, cts); }, GetObject())
      .Forget();
}

// Starts from the number on the label and not from a stored score, so a count that follows an
// interrupted one goes on from what the player sees. From 100 to 150 the step is 2.5, and the
// label shows 102, 105, 107 and so on.
Task<> ScoreFeedback::CountUp(int score, bool newRecord, CancellationSource cts) {
  const std::optional<float> start = ShownNumber(*textScore);
  // Without a number to start from, the coroutine ends here and writes neither label.
  if (!start) co_return;
  // A record's count starts from the score shown, below the best it beats: the best stands until the count passes it.
  const float best = ShownNumber(*textBestScore).value_or(0);
  const float step = (static_cast<float>(score) - *start) / kCountUpSteps;
  float v = *start;
  for (int i = 0; i < kCountUpSteps; ++i) {
    // The limit stops rounding errors from overshooting. It also makes a lower score appear at the
    // first step, with no counting down.
    v = std::min(v + step, static_cast<float>(score));
    frame::UiTools::ShowInRichText(*textScore, std::to_string(static_cast<int>(v)));
    // With a best of 120 and a count from 100 to 150, this label stays at 120 for eight steps and
    // shows 122 at the ninth.
    if (newRecord) frame::UiTools::ShowInRichText(*textBestScore, std::to_string(static_cast<int>(std::max(v, best))));
    co_await frame::MyAsync::Delay(kTick, cts.Token());
  }
  // The exact whole number ends the count, because the summed float steps may truncate to one
  // less.
  frame::UiTools::ShowInRichText(*textScore, std::to_string(score));
  if (newRecord) frame::UiTools::ShowInRichText(*textBestScore, std::to_string(score));
}

void ScoreFeedback::PlayNewRecord() {
  frame::MyAsync::Its()
      .StartDebouncing(
          "animNewRecord", [this](CancellationSource cts) { return NewRecordBanner(cts); }, GetObject())
      .Forget();
}

Task<> ScoreFeedback::NewRecordBanner(CancellationSource cts) {
  animNewRecord->SetActive(true);
  frame::AudioSystem::Its().PlaySound("NewHighScore");
  frame::UiTools::SetColorForRichText(*textScore, kRecordGreen);
  const Ref<Object> text = frame::GetAnimEffectUnder(*animNewRecord, "PanelGameNewRecordText");
  const Ref<Object> bg = frame::GetAnimEffectUnder(*animNewRecord, "PanelGameNewRecordBg");
  if (text) text->SetActive(true);
  // The band takes its height from the words, so it is shown only when both were found.
  if (text && bg) {
    bg->SetLocalPosition(Vec3(kRecordBgX, text->LocalPosition().y, text->LocalPosition().z));
    bg->SetActive(true);
  }
  // Halfway between the top middle and the centre, which is three quarters of the way up the
  // board's span.
  Align(*animNewRecord, (geometry.KeypadPoint(2) + geometry.KeypadPoint(kCentre)) / 2.f);
  co_await ui::ExpandTwice(animNewRecord, 0.3f, 1.2f, 0.2f, 1, 0.1f, cts);
  // The expansion has already used 0.2 s and 0.1 s, so the banner stands for kRecordSeconds in
  // all.
  co_await frame::MyAsync::Delay(kRecordSeconds - 0.3f, cts.Token());
  animNewRecord->SetActive(false);
}

void ScoreFeedback::ShowEliminateAnimFor(bool isX, int idx, const std::string& useBlockType, const std::string& theme) {
  // The flash is drawn for a board as wide as `vfxWidthForEliminate`.
  const float width = geometry.pitch.x * static_cast<float>(geometry.lenX);
  // The themes are the current build's effects, which the older build shares, in the piece's colour as there. A theme
  // that is not there flashes.
  const Ref<Object> themed = theme == shell::kDefaultTheme
                                 ? nullptr
                                 : shell::VFXSO::GetVFX(std::string(isX ? "EliminateCol_" : "EliminateRow_") + theme);
  if (themed) {
    const Ref<Object> effect = Instantiate(themed, linesParent);
    shell::ColourForPiece(*effect, useBlockType);
    Align(*effect, geometry.LineCentre(isX, idx));
    effect->SetLocalScale(width / vfxWidthForEliminate);
    effect->DestroyAfter(kLineEffectSeconds);
    frame::AudioSystem::Its().PlaySound("MatchSFX_" + theme);
    return;
  }
  const frame::Prefab prefab = frame::ResLoader::Its().GetPrefab(
      "AnimEffect", std::string(isX ? "EliminateCol_" : "EliminateRow_") + shell::kDefaultTheme);
  // Without the prefab the line goes without a flash; nothing else depends on it.
  if (!prefab) return;
  const Ref<Object> effect = frame::GOPool::Its().Take(prefab, linesParent);
  // A pooled effect may come back at an old place among its siblings, so its order is set at each
  // use.
  effect->SetAsLastSibling();
  Align(*effect, geometry.LineCentre(isX, idx));
  effect->SetLocalScale(Vec3(width / vfxWidthForEliminate, 1, 1));
  LineFlash(effect, LineColour(useBlockType)).Forget();
}

// Takes its own reference to the effect, which keeps it valid across the waits after the caller
// has returned.
Task<> ScoreFeedback::LineFlash(Ref<Object> effect, Color color) {
  for (const Ref<Image>& image : effect->GetAllInChildren<Image>(Inactive::Include)) {
    // The colour is set at each use because the pooled effect may have served a line of another
    // colour. The "Core" image stays white in every flash.
    image->SetColor(image->GetObject().Name() == "Core" ? Color::White() : color);
  }
  // Not awaited, so it runs beside the fade below; its 0.1 s and 0.3 s add up to the fade's 0.4 s.
  // The base scale keeps the x that was fitted to the board's width.
  ui::ExpandTwice(effect, Vec3(effect->LocalScale().x, 1, 1), 0.9f, 1.1f, 0.1f, 0.3f, kLineFlashSeconds - 0.1f);
  co_await ui::AllUiFromOriginColorToClear(effect, kLineFlashSeconds);
  // Waits out the remaining 1.6 s before the effect may be taken for another line.
  co_await frame::MyAsync::Delay(kLineEffectSeconds - kLineFlashSeconds);
  frame::GOPool::Its().Put(effect);
}

// The block type is taken by value and copied into the lambda, since the coroutine reads it after
// this call has returned.
Task<> ScoreFeedback::ShowScoreAndPerformance(Vec2 screenPos, bool showPlusSign, int score, int eliminationCount,
                                              bool isAllCleared, std::string blockType) {
  return frame::MyAsync::Its().StartDebouncing(
      "ShowScoreAndPerformance",
      [this, screenPos, showPlusSign, score, eliminationCount, isAllCleared, blockType](CancellationSource cts) {
        return ScorePopUp(screenPos, showPlusSign, score, eliminationCount, isAllCleared, blockType, cts);
      },
      GetObject());
}

Task<> ScoreFeedback::ScorePopUp(Vec2 screenPos, bool showPlusSign, int score, int eliminationCount, bool isAllCleared,
                                 std::string blockType, CancellationSource cts) {
  animScoreAndPerform->SetActive(true);
  Align(*animScoreAndPerform, screenPos);
  std::vector<frame::ShowingSpriteInfo> units = Digits(kScoreFont, score);
  if (showPlusSign) units.insert(units.begin(), GetSpriteFontUnitBy("", "+"));
  WriteRow(animScoreAndPerform->Child(0), units, 1);
  const Ref<Object> word = animScoreAndPerform->Child(1);
  // A cleared board has its word in AllClearPopUp, and fewer than two lines have none. The word is
  // hidden explicitly, as the last pop-up may have left it on.
  if (isAllCleared || eliminationCount < 2) {
    word->SetActive(false);
  } else {
    word->SetActive(true);
    WriteRow(word,
             {GetSpriteFontUnitBy("", GetPerformanceStringByEliminationCount(eliminationCount, false), blockType)},
             1.4f);
  }
  // The pop-up lasts about 0.86 s: 0.26 s of expansion, 0.3 s standing and 0.3 s of fading.
  co_await ui::ExpandTwice(animScoreAndPerform, 0.3f, 1.4f, 0.16f, 1, 0.1f, cts);
  co_await frame::MyAsync::Delay(0.3f, cts.Token());
  co_await ui::AllUiFromOriginColorToClear(animScoreAndPerform, 0.3f, cts);
  animScoreAndPerform->SetActive(false);
}

Task<> ScoreFeedback::ShowCombo(Vec2 screenPos, int combo) {
  return frame::MyAsync::Its().StartDebouncing(
      "ShowCombo", [this, screenPos, combo](CancellationSource cts) { return ComboBadge(screenPos, combo, cts); },
      GetObject());
}

Task<> ScoreFeedback::ComboBadge(Vec2 screenPos, int combo, CancellationSource cts) {
  animCombo->SetActive(true);
  // The last badge ended faded out and shrunk to half, so colour and scale are put back before
  // anything is measured.
  frame::UiTools::ChangeAllImgsColor(*animCombo, Color::White());
  animCombo->SetLocalScale(1);
  const Ref<Object> count = frame::FindUnder(*animCombo, "Parent-Count");
  const Ref<Object> word = frame::FindUnder(*animCombo, "Txt-Combo");
  const Ref<Object> glow = frame::GetAnimEffectUnder(*animCombo, "ComboCountBg");
  if (glow) glow->SetActive(false);
  Align(*animCombo, screenPos);
  // A first combo shows the word alone; from 2 on the count and its glow join it.
  if (combo == 1) {
    count->SetActive(false);
  } else {
    count->SetActive(true);
    WriteRow(count, Digits(kComboFont, combo), 0.5f);
  }
  ui::ExpandTwice(count, 0.1f, 1.3f, 0.2f, 1, 0.1f, cts);
  ui::ExpandTwice(word, 0.1f, 0.9f, 0.2f, 0.7f, 0.1f, cts);
  if (combo >= 2 && glow) {
    frame::UiTools::Its().AlignUiToUi(*glow, *count, kCentre);
    // First among the siblings, so that the glow lies behind the count and the word.
    glow->SetAsFirstSibling();
    glow->SetActive(true);
  }
  // Has to follow the alignment, the count's new digits and the glow, because it measures the
  // parts that are active now and moves the badge from where it stands.
  KeepInsideParent(*animCombo);
  co_await frame::MyAsync::Delay(0.8f, cts.Token());
  ui::ExpandOnce(animCombo, 1, 0.5f, 0.1f, cts);
  co_await ui::AllUiFromOriginColorToClear(animCombo, 0.1f, cts);
  animCombo->SetActive(false);
}

Task<> ScoreFeedback::ShowAllClearScoreAndPerformance(int score, std::string blockType) {
  return frame::MyAsync::Its().StartDebouncing(
      "ShowAllClearScoreAndPerformance",
      [this, score, blockType](CancellationSource cts) { return AllClearPopUp(score, blockType, cts); }, GetObject());
}

Task<> ScoreFeedback::AllClearPopUp(int score, std::string blockType, CancellationSource cts) {
  animAllClear->SetActive(true);
  Align(*animAllClear, geometry.KeypadPoint(kCentre));
  // Here the word is child 0 and the number child 1, the reverse of the order in ScorePopUp.
  const Ref<Object> word = animAllClear->Child(0);
  word->SetActive(true);
  // The count of 0 plays no part: the flag alone selects the word.
  WriteRow(word, {GetSpriteFontUnitBy("", GetPerformanceStringByEliminationCount(0, true), blockType)}, 1.2f);
  WriteRow(animAllClear->Child(1), Digits(kScoreFont, score), 1);
  co_await ui::ExpandTwice(animAllClear, 0.2f, 1.4f, 0.4f, 1, 0.1f, cts);
  co_await frame::MyAsync::Delay(0.6f, cts.Token());
  animAllClear->SetActive(false);
}

void ScoreFeedback::ShowScoreComboAnim() {
  frame::MyAsync& async = frame::MyAsync::Its();
  // A hide still under way would switch the object off at its end, in the middle of the new pulse.
  async.Stop("HideAnimScoreCombo");
  async
      .StartDebouncing(
          "ShowScoreComboAnim", [this](CancellationSource cts) { return PulseScoreCombo(cts); }, GetObject())
      .Forget();
}

Task<> ScoreFeedback::PulseScoreCombo(CancellationSource cts) {
  animScoreCombo->SetActive(true);
  frame::UiTools::Its().AlignUiToUi(*animScoreCombo, textScore->GetObject(), kCentre);
  std::array<Ref<Image>, 3> parts;
  for (int i = 0; i < 3; ++i) {
    const Ref<Object> child = animScoreCombo->Child(i);
    child->SetActive(true);
    parts[i] = child->Get<Image>();
    // Earlier runs leave these images clear: the burst below fades the second and third, and
    // ShrinkScoreCombo the first.
    parts[i]->SetColor(Color::White());
  }
  ui::ExpandTwice(Ref<Object>(&parts[0]->GetObject()), 0.7f, 1.3f, 0.3f, 0.9f, 0.2f, cts);
  // The second and third images burst outwards and fade within 0.4 s, then are switched off; the
  // first stays for the pulse.
  for (int i = 1; i < 3; ++i) {
    ui::ExpandOnce(Ref<Object>(&parts[i]->GetObject()), 0.7f, i == 1 ? 1.4f : 1.6f, 0.4f, cts);
    ui::UiColoring(parts[i], Color{1, 1, 1, 0}, 0.4f, cts);
  }
  co_await frame::MyAsync::Delay(0.4f, cts.Token());
  parts[1]->GetObject().SetActive(false);
  parts[2]->GetObject().SetActive(false);
  // Has no end of its own: it runs until its name is stopped, by HideAnimScoreCombo or ClearScore.
  // The first colouring goes from white to white, so the light holds for 0.3 s before it starts to
  // dim.
  for (;;) {
    co_await ui::UiColoring(parts[0], Color::White(), 0.3f, cts);
    co_await ui::UiColoring(parts[0], Color{1, 1, 1, 0.5f}, 0.3f, cts);
  }
}

void ScoreFeedback::HideAnimScoreCombo() {
  frame::MyAsync& async = frame::MyAsync::Its();
  // Stops the endless pulse first, or it would go on colouring the light while this fades it.
  async.Stop("ShowScoreComboAnim");
  async
      .StartDebouncing(
          "HideAnimScoreCombo", [this](CancellationSource cts) { return ShrinkScoreCombo(cts); }, GetObject())
      .Forget();
}

Task<> ScoreFeedback::ShrinkScoreCombo(CancellationSource cts) {
  co_await NextFrame(cts.Token());
  const Ref<Object> light = animScoreCombo->Child(0);
  // The shrinking and the fade are not awaited; the wait below has the same length of 1 s, so the
  // object is switched off as they finish.
  ui::Expanding(light, 0, 0, ui::kKeepAxis, 1, cts);
  if (const Ref<Image> image = light->Get<Image>()) ui::UiColoring(image, Color{0, 0, 0, 0}, 1, cts);
  co_await frame::MyAsync::Delay(1, cts.Token());
  animScoreCombo->SetActive(false);
}

}  // namespace zembrel::older
