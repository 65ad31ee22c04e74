/*
 * Draws colours for pieces, for a whole game and for the all-clear effect, and builds seeded
 * colour permutations. Results depend on the generator's state and on the number and order of
 * draws, so an added draw changes what follows. Only the permutation seeds the generator itself.
 */
#include "puzzle/rules/colors.h"

#include <algorithm>

#include "engine/core/random.h"
#include "puzzle/rules/block_type.h"

namespace zembrel::puzzle {
namespace {

constexpr float kAllColorsBelow = 0.4f;
constexpr float kOneColorBelow = 0.5f;
constexpr float kTwoColorsBelow = 0.9f;

std::vector<std::string> PlainColors() { return {kPlainColors.begin(), kPlainColors.end()}; }

std::vector<std::string> GemColors() {
  std::vector<std::string> colors;
  for (std::string_view gem : kGemTypes) colors.emplace_back(GemColor(gem));
  return colors;
}

}  // namespace

std::string GetRandomBlockType(Random& random, bool forGem, std::span<const std::string> colors) {
  if (!colors.empty()) return random.Pick(colors);
  return std::string(random.Pick(forGem ? kGemTypes : kPlainColors));
}

std::vector<std::string> GetUseColorString(Random& random) {
  const float roll = random.Value();
  if (roll < kAllColorsBelow) return PlainColors();

  const size_t count = roll < kOneColorBelow ? 1 : roll < kTwoColorsBelow ? 2 : 3;
  std::vector<std::string> colors;
  // A repeated colour is drawn again, so the number of draws varies. The loop can end because at
  // most three of seven colours are wanted.
  while (colors.size() < count) {
    const std::string_view color = random.Pick(kPlainColors);
    if (std::ranges::find(colors, color) == colors.end()) colors.emplace_back(color);
  }
  return colors;
}

AllClearColors GetColors(Random& random, std::span<const std::string> trayColors) {
  const std::string glyph = GetRandomBlockType(random, false, trayColors);
  std::vector<std::string> others = PlainColors();
  // Removing the glyph's colour keeps the two apart and still leaves at least six to pick from.
  std::erase(others, glyph);
  return {random.Pick(others), glyph};
}

std::map<std::string, std::string> GetRandomBlockTypeDict(Random& random, bool isGem, int seed) {
  const std::vector<std::string> keys = isGem ? GemColors() : PlainColors();
  std::vector<std::string> shuffled = keys;
  // Seeding right before the shuffle makes the result depend on the seed and the key order alone,
  // whatever was drawn earlier. A colour may map to itself.
  random.Seed(seed);
  random.Shuffle(shuffled);

  std::map<std::string, std::string> permutation;
  for (size_t i = 0; i < keys.size(); ++i) permutation[keys[i]] = shuffled[i];
  return permutation;
}

}  // namespace zembrel::puzzle
