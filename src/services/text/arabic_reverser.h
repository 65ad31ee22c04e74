#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "services/text/arabic_shaper.h"

namespace zembrel::services {

// Whether the text has a character of any Arabic block, presentation forms included.
bool ContainsArabic(std::string_view text);

// Puts a text with Arabic in it into the order in which a left-to-right label must draw it. Runs of other characters
// keep their inner order, and the tags <b>, <i>, <color=> and <size=> stay around their content.
class OrvikArabicReverser {
 public:
  // `rangesJson` names the characters that are reversed: {"name": {"Range": "0600-06FF,FE70-FEFF", "Enable": "true"}}.
  // Throws InvalidArgument for a malformed range.
  explicit OrvikArabicReverser(std::string_view rangesJson);
  // With the ranges that ship with the game.
  OrvikArabicReverser();

  // A text without Arabic comes back unchanged. Sprite tags move with the text around them.
  // Throws InvalidArgument for a tag that is never closed.
  std::string Reverse(std::string_view text) const;
  // `numsFormat` is a NumCase; any other number keeps Latin digits.
  std::string CorrectString(std::string_view text, int numsFormat) const;

 private:
  struct ArabicLetterRange {
    unsigned low = 0;
    unsigned high = 0;
  };

  std::string CorrectText(const std::vector<std::string_view>& segments, NumCase digits) const;
  // Keeps the tags that enclose the segment, if any, around its converted content.
  std::string CorrectBetweenTags(std::string_view segment, NumCase digits) const;
  std::u16string ReverseArabic(std::u16string_view text) const;
  bool CheckIsWithinRange(char16_t character) const;

  std::vector<ArabicLetterRange> ranges;
};

}  // namespace zembrel::services
