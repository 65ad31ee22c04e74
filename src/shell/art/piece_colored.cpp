/*
 * Gives the parts of an effect the colour of a piece, in one of two ways: a part with a sprite
 * prefix swaps its sprite, and one without is tinted from a fixed table. ColourForPiece applies
 * this to a whole effect, while SpritesFor tells which pictures a part would show without changing
 * it.
 */
#include "shell/art/piece_colored.h"

#include "engine/assets/assets.h"
#include "engine/canvas/image.h"
#include "engine/canvas/pages_ahead.h"
#include "engine/canvas/particle_system.h"

namespace zembrel::shell {
namespace {

// Darker than the tiles, because they are added to what lies behind.
constexpr std::pair<std::string_view, Color> kLightColors[] = {
    {"red", Color::FromBytes(255, 0, 0)},     {"green", Color::FromBytes(63, 151, 35)},
    {"blue", Color::FromBytes(50, 136, 194)}, {"yellow", Color::FromBytes(196, 169, 53)},
    {"cyan", Color::FromBytes(33, 159, 178)}, {"purple", Color::FromBytes(127, 56, 159)},
    {"orange", Color::FromBytes(178, 91, 42)}};

}  // namespace

ZEMBREL_COMPONENT(PieceColored);

void PieceColored::Apply(const std::string& blockType) {
  // A prefix rules out tinting, even when no such sprite exists: ShowSprite then keeps the present
  // picture.
  if (spritePrefix) return ShowSprite(FindSprite(*spritePrefix + blockType));
  const Ref<Graphic> graphic = Get<Graphic>();
  for (const auto& [name, color] : kLightColors) {
    // Keeps the graphic's own alpha, so a faded part stays faded.
    if (name == blockType) graphic->SetColor(color.WithAlpha(graphic->Alpha()));
  }
}

std::vector<Sprite> PieceColored::SpritesFor(const std::string& blockType) const {
  if (spritePrefix) {
    // A missing sprite falls through to the pictures that the graphic has now, since Apply would
    // leave those in place.
    if (Sprite sprite = FindSprite(*spritePrefix + blockType)) return {sprite};
  }
  const Ref<Graphic> graphic = Get<Graphic>();
  return graphic ? SpritesOf(*graphic) : std::vector<Sprite>();
}

void PieceColored::ShowSprite(const Sprite& sprite) {
  if (!sprite) return;
  if (const Ref<Image> image = Get<Image>()) image->SetSprite(sprite);
  if (const Ref<ParticleSystem> particles = Get<ParticleSystem>()) particles->SetSprite(sprite);
}

void ColourForPiece(const Object& effect, const std::string& blockType) {
  for (const Ref<PieceColored>& part : effect.GetAllInChildren<PieceColored>(Inactive::Include)) part->Apply(blockType);
}

}  // namespace zembrel::shell
