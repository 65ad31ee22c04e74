/*
 * Places copies of line templates over the board as its own children, centred on the line, scaled
 * to the board and coloured for the piece. A clear effect removes itself after a fixed time. A
 * glow stays in `glowing` until the board reports the next change of its preview.
 */
#include "effects/clear_effects.h"

#include "effects/placing.h"
#include "engine/assets/assets.h"
#include "engine/canvas/particle_system.h"
#include "shell/art/piece_colored.h"
#include "shell/art/vfx_themes.h"
#include "shell/audio/play_sfx.h"

namespace zembrel::effects {
namespace {

// An effect is removed after this time even if its template would play longer.
constexpr float kEffectSeconds = 2;

}  // namespace

ZEMBREL_COMPONENT(ClearEffects);

void ClearEffects::Describe(Fields<ClearEffects>& f) {
  f.Add(FIELD(board)).Add(FIELD(vfxWidthForEliminate));
  f.Add(FIELD(rowPreview)).Add(FIELD(columnPreview));
}

void ClearEffects::OnCreate() {
  board->OnPreviewChanged().Subscribe(this, [this](const PreviewedLines& preview) { ShowPreview(preview); });
}

void ClearEffects::ShowEliminateAnimFor(bool isX, int idx, const std::string& blockType, const std::string& theme) {
  const std::string name = (isX ? "EliminateCol_" : "EliminateRow_") + theme;
  const Ref<Object> original = shell::VFXSO::GetVFX(name);
  // The check comes before anything is spawned or played, so a failed call leaves nothing on
  // screen.
  if (!original) throw KeyNotFound("There is no clear effect named " + name);

  SpawnAlong(original, isX, idx, blockType)->DestroyAfter(kEffectSeconds);
  if (theme != shell::kDefaultTheme) shell::PlaySfx("MatchSFX_" + theme);
}

void ClearEffects::ReadAheadFor(const std::string& blockType, const std::string& theme) {
  std::vector<Sprite> sprites;
  for (const char* line : {"EliminateRow_", "EliminateCol_"}) {
    const Ref<Object> original = shell::VFXSO::GetVFX(line + theme);
    // A missing template is passed over here; only showing the clear throws.
    if (!original) continue;
    for (const Ref<Graphic>& graphic : original->GetAllInChildren<Graphic>(Inactive::Include)) {
      const Ref<PieceColored> colored = graphic->Get<PieceColored>();
      // A graphic that takes the piece's colour will change its picture when spawned, so the
      // pictures for `blockType` are read rather than the one it has now.
      std::ranges::copy(colored ? colored->SpritesFor(blockType) : SpritesOf(*graphic), std::back_inserter(sprites));
    }
  }
  readingAhead.Hold(sprites);
}

void ClearEffects::Reset() {
  // The glows are children too. The list must forget them, or the next preview would destroy them
  // a second time.
  glowing.clear();
  GetObject().DestroyChildren();
}

void ClearEffects::ShowPreview(const PreviewedLines& preview) {
  // Ending a preview sends no lines, so then this only removes the glows.
  for (const Ref<Object>& glow : std::exchange(glowing, {})) glow->Destroy();
  for (int x : preview.lines.columns) glowing.push_back(SpawnAlong(columnPreview, true, x, preview.blockType));
  for (int y : preview.lines.rows) glowing.push_back(SpawnAlong(rowPreview, false, y, preview.blockType));
}

Ref<Object> ClearEffects::SpawnAlong(const Ref<Object>& original, bool isX, int idx, const std::string& blockType) {
  const Ref<Object> effect = SpawnAt(original, GetObject(), board->GetCenterPosForLine(isX, idx));
  // A board 720 wide with templates drawn for 900 gives a scale of 0.8. The width alone is enough,
  // as the board is square.
  effect->SetLocalScale(board->GetObject().Size().x / vfxWidthForEliminate);
  shell::ColourForPiece(*effect, blockType);
  return effect;
}

}  // namespace zembrel::effects
