/*
 * Names the block types as strings and sorts plain colours from gems by prefix. The two families
 * do not match colour for colour: cyan is only plain and pink is only a gem, so a gem's bare
 * colour need not be a plain block type. GemColor cuts after the first underscore and returns a
 * name without one whole, because npos + 1 wraps to 0.
 */
#pragma once

#include <array>
#include <string_view>

namespace zembrel::puzzle {

// What a cell can hold. Cells of a pixel-picture board hold six hexadecimal digits instead.
struct BlockType {
  static constexpr std::string_view red = "red";
  static constexpr std::string_view green = "green";
  static constexpr std::string_view blue = "blue";
  static constexpr std::string_view yellow = "yellow";
  static constexpr std::string_view orange = "orange";
  static constexpr std::string_view cyan = "cyan";
  static constexpr std::string_view purple = "purple";
  static constexpr std::string_view gem_red = "gem_red";
  static constexpr std::string_view gem_green = "gem_green";
  static constexpr std::string_view gem_blue = "gem_blue";
  static constexpr std::string_view gem_yellow = "gem_yellow";
  static constexpr std::string_view gem_purple = "gem_purple";
  static constexpr std::string_view gem_orange = "gem_orange";
  static constexpr std::string_view gem_pink = "gem_pink";
};

// Seeded draws index these two lists, so reordering them changes every daily level.
inline constexpr std::array kPlainColors = {BlockType::red,    BlockType::green, BlockType::blue,  BlockType::yellow,
                                            BlockType::orange, BlockType::cyan,  BlockType::purple};
inline constexpr std::array kGemTypes = {BlockType::gem_red,    BlockType::gem_green,  BlockType::gem_blue,
                                         BlockType::gem_yellow, BlockType::gem_purple, BlockType::gem_orange,
                                         BlockType::gem_pink};

// GemColor does not use this constant but searches for the underscore, so a longer prefix with a
// second underscore would need a change there too.
inline constexpr std::string_view kGemPrefix = "gem_";

// Six hexadecimal digits can never pass, as "g" is not one of them.
constexpr bool IsGem(std::string_view blockType) { return blockType.starts_with("gem"); }

// "red" for "gem_red".
constexpr std::string_view GemColor(std::string_view gemType) { return gemType.substr(gemType.find('_') + 1); }

}  // namespace zembrel::puzzle
