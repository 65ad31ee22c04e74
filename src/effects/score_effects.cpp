/*
 * Shows what a move has earned: score and praise, an all-clear banner, the combo badge, the glow
 * and thumbs. Pop-ups, badges and thumbs are spawned under this object and remove themselves,
 * while the glow is one lasting object that is shown and hidden. ReadAheadFor gathers the sprites
 * that these need before they are shown, and Reset clears the screen between games.
 */
#include "effects/score_effects.h"

#include "effects/placing.h"
#include "effects/score/combo_glow.h"
#include "effects/score/pop_ups.h"
#include "engine/sprites/skeleton_graphic.h"
#include "shell/audio/play_sfx.h"

namespace zembrel::effects {
namespace {

constexpr float kPullToCenter = 0.2f;
constexpr float kThumbSeconds = 0.9f;

// One that stands out against the piece.
std::string_view ThumbSkin(std::string_view blockType, bool isEliminate) {
  if (isEliminate) return "white";
  // The remaining colours, and names that are not known, get the yellow skin.
  const bool isWarm = blockType == "red" || blockType == "yellow" || blockType == "orange";
  return isWarm ? "blue" : "yellow";
}

}  // namespace

// No word for fewer than two lines, "Good" for 2, and "Amazing" from 5 on, as the clamp turns 7
// into the last index. An all-clear ignores the count.
std::string GetPerformanceStringByEliminationCount(int count, bool isAllCleared) {
  constexpr std::array kWords = {"", "", "Good", "Great", "Excellent", "Amazing"};
  return isAllCleared ? "Unbelievable" : kWords[std::clamp<int>(count, 0, kWords.size() - 1)];
}

// Takes the average of the lines' centres and moves it a fifth of the way to the board's centre:
// (100, 500) with the board's centre at (300, 300) gives (140, 460). There must be at least one
// line, as the sum is divided by their number.
Vec2 GetShowPosForEliminationXY(const BoardView& board, const puzzle::FullLines& lines) {
  Vec2 sum(0);
  for (int x : lines.columns) sum += board.GetCenterPosForLine(true, x);
  for (int y : lines.rows) sum += board.GetCenterPosForLine(false, y);
  return Lerp(sum / static_cast<float>(lines.Count()), board.GetMainMatrixScreenPos(kBoardCenter), kPullToCenter);
}

ZEMBREL_COMPONENT(ScoreEffects);

void ScoreEffects::Describe(Fields<ScoreEffects>& f) {
  f.Add(FIELD(board)).Add(FIELD(textScore));
  f.Add(FIELD(animScoreCombo)).Add(FIELD(animScoreAndPerform));
  f.Add(FIELD(animAllClear)).Add(FIELD(animCombo));
  f.Add(FIELD(thumbUpVfx));
}

// Not a coroutine itself: the pop-up is spawned and written before the call returns, and the task
// handed back covers the animation. Without a word, the score flies alone.
Task<> ScoreEffects::ShowScoreAndPerformance(Vec2 screenPos, bool showPlusSign, int score, int eliminationCount,
                                             bool isAllCleared, std::string blockType) {
  // An all-clear has its word on a banner of its own.
  const std::string word = isAllCleared ? "" : GetPerformanceStringByEliminationCount(eliminationCount, false);
  const Ref<ScorePopUp> popUp = SpawnAt(animScoreAndPerform, GetObject(), screenPos);
  popUp->Write(ScoreGlyphs(score, showPlusSign), WordGlyphs(word, blockType));
  return popUp->PopAndFly(textScore->GetObject());
}

Task<> ScoreEffects::ShowAllClearScoreAndPerformance(int score, std::string blockType) {
  const Ref<ScorePopUp> banner = SpawnAt(animAllClear, GetObject(), board->GetMainMatrixScreenPos(kBoardCenter));
  // The count of 0 is a filler, as the all-clear flag alone picks the word.
  banner->Write(ScoreGlyphs(score, false), WordGlyphs(GetPerformanceStringByEliminationCount(0, true), blockType));
  return banner->Swell();
}

Task<> ScoreEffects::ShowCombo(Vec2 screenPos, int combo) {
  return SpawnAt(animCombo, GetObject(), screenPos)->Show(combo);
}

Task<> ScoreEffects::ShowScoreComboAnim() { return animScoreCombo->Show(); }

Task<> ScoreEffects::HideAnimScoreCombo() { return animScoreCombo->Hide(); }

// Plays one sound however many cells there are. Nothing waits for the thumbs; a timer destroys
// them after 0.9 s.
void ScoreEffects::ThumbUpAnimation(const puzzle::CellList& cells, const std::string& blockType, bool isEliminate) {
  shell::PlaySfx("ThumbUp");
  for (puzzle::Cell cell : cells) {
    const Ref<SkeletonGraphic> thumb = SpawnAt(thumbUpVfx, GetObject(), board->CellScreenPos(cell));
    thumb->Player().SetSkin(ThumbSkin(blockType, isEliminate));
    thumb->GetObject().DestroyAfter(kThumbSeconds);
  }
}

void ScoreEffects::ReadAheadFor(int eliminationCount, const std::string& blockType) {
  std::vector<Sprite> sprites = NumeralSprites();
  // Takes the word for the count as well as the all-clear's: 3 lines with a red piece add
  // "Great__1" and "Unbelievable__1". A count without a word adds nothing.
  for (const Glyphs& word : {WordGlyphs(GetPerformanceStringByEliminationCount(eliminationCount, false), blockType),
                             WordGlyphs(GetPerformanceStringByEliminationCount(0, true), blockType)}) {
    for (const shell::ShowingSpriteInfo& glyph : word) sprites.push_back(glyph.sprite);
  }
  // The thumb is left out: a skeleton's pictures are not a graphic's sprites.
  for (const Object* shown : {&animScoreAndPerform->GetObject(), &animAllClear->GetObject(), &animCombo->GetObject(),
                              &animScoreCombo->GetObject()}) {
    // The templates' own pictures are collected as well, since their copies will show them.
    std::ranges::copy(SpritesUnder(*shown), std::back_inserter(sprites));
  }
  readingAhead.Hold(sprites);
}

// Destroys pop-ups, badges and thumbs, but just hides the glow, which is used again. The glow must
// therefore not be among this object's children.
void ScoreEffects::Reset() {
  GetObject().DestroyChildren();
  animScoreCombo->HideNow();
}

}  // namespace zembrel::effects
