/*
 * Reverse swaps sprite tags for single characters, cuts the text into plain and tagged segments,
 * converts each one and joins them last first, then puts the sprite tags back. Within a segment,
 * shaping comes before the reversal, because a letter's form depends on its neighbours in logical
 * order. The ranges read by the constructor decide which characters are reversed; the fixed blocks
 * in ContainsArabic only decide whether a text is converted at all.
 */
#include "services/text/arabic_reverser.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <ranges>

#include "engine/assets/assets.h"
#include "engine/core/errors.h"
#include "engine/core/parse_number.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"

namespace zembrel::services {
namespace {

constexpr std::string_view kRangesAsset = "data/RtlRange.json";
constexpr std::string_view kSpriteTag = "<sprite name=";
constexpr char16_t kFirstSpritePlace = 0xE000;  // The start of the private use area.
constexpr auto npos = std::string_view::npos;

struct Tag {
  std::string_view start;
  std::string_view end;
};
constexpr Tag kTags[] = {{"<i>", "</i>"}, {"<b>", "</b>"}, {"<size=", "</size>"}, {"<color=", "</color>"}};

const Tag* OpeningTag(std::string_view text) {
  const auto* tag = std::ranges::find_if(
      kTags, [&](const Tag& known) { return EqualsIgnoreCase(text.substr(0, known.start.size()), known.start); });
  return tag == std::end(kTags) ? nullptr : tag;
}

bool StartsWithTag(std::string_view text) { return OpeningTag(text) != nullptr; }

bool EndsWithTag(std::string_view text) {
  return std::ranges::any_of(kTags, [&](const Tag& tag) {
    return text.size() >= tag.end.size() && EqualsIgnoreCase(text.substr(text.size() - tag.end.size()), tag.end);
  });
}

// Needs a text that is not empty, and gives at least 1, so that ExtractStrings always moves on.
// "ab<b>c</b>" gives 2 for "ab", then 8 for the whole pair. A '<' that opens no known tag is a
// segment of its own.
size_t FirstSegmentLength(std::string_view text) {
  if (text.front() != '<') return std::min(text.find('<'), text.size());
  const Tag* tag = OpeningTag(text);
  if (!tag) return 1;
  const size_t end = text.find(tag->end);
  if (end == npos) {
    throw InvalidArgument("End tag not found! this maybe a user typo or line wrapping that is breaking the tags.");
  }
  return end + tag->end.size();
}

std::vector<std::string_view> ExtractStrings(std::string_view text) {
  std::vector<std::string_view> segments;
  while (!text.empty()) {
    segments.push_back(text.substr(0, FirstSegmentLength(text)));
    text.remove_prefix(segments.back().size());
  }
  return segments;
}

std::string SpritePlace(size_t index) {
  return ToUtf8(std::u16string(1, static_cast<char16_t>(kFirstSpritePlace + index)));
}

// Replaces each sprite tag by a place mark of its own, which follows it through the reversal, and answers the tags.
std::vector<std::string> PickOutRegex(std::string& text) {
  std::vector<std::string> tags;
  // The search goes on from the place mark just put in, since the text has become shorter there.
  for (size_t start = text.find(kSpriteTag); start != npos; start = text.find(kSpriteTag, start)) {
    const size_t end = text.find('>', start);
    if (end == npos) break;
    tags.push_back(text.substr(start, end + 1 - start));
    text.replace(start, tags.back().size(), SpritePlace(tags.size() - 1));
  }
  return tags;
}

std::string ResetRegex(std::string text, const std::vector<std::string>& tags) {
  // Goes by the mark, not by position, since the reversal may have changed the order of the marks.
  for (size_t i = 0; i < tags.size(); ++i) text = ReplaceAll(text, SpritePlace(i), tags[i]);
  return text;
}

unsigned ParseHex(const std::string& digits) {
  const auto value = ParseNumber<unsigned>(digits, 16);
  if (!value) throw InvalidArgument("\"" + digits + "\" is not a hexadecimal code point");
  return *value;
}

}  // namespace

bool ContainsArabic(std::string_view text) {
  return std::ranges::any_of(ToUtf16(text), [](char16_t c) {
    return (c >= 0x0600 && c <= 0x06FF) || (c >= 0x0750 && c <= 0x077F) || (c >= 0x08A0 && c <= 0x08FF) ||
           (c >= 0xFB50 && c <= 0xFDFF) || (c >= 0xFE70 && c <= 0xFEFF);
  });
}

OrvikArabicReverser::OrvikArabicReverser() : OrvikArabicReverser(Shared<Assets>().ReadText(kRangesAsset)) {}

OrvikArabicReverser::OrvikArabicReverser(std::string_view rangesJson) {
  for (const auto& entry : nlohmann::ordered_json::parse(rangesJson)) {
    // The switch is the text "true", not a JSON boolean; an entry without it is skipped.
    if (entry.value("Enable", "") != "true") continue;
    for (const std::string& range : Split(entry.value("Range", ""), ',')) {
      const auto ends = Split(range, '-');
      if (ends.size() != 2) throw InvalidArgument("\"" + range + "\" is not a range such as 0600-06FF");
      // Both ends belong to the range: "0600-06FF" is kept as 0x0600 to 0x06FF.
      ranges.push_back({ParseHex(Trim(ends[0])), ParseHex(Trim(ends[1]))});
    }
  }
}

std::string OrvikArabicReverser::Reverse(std::string_view text) const {
  std::string logical(text);
  // Returns before the tags are looked at, so an unclosed tag throws only in a text that has
  // Arabic.
  if (!ContainsArabic(text)) return logical;
  // Must come before the text is cut at '<': the '<' of a sprite tag would become a segment of its
  // own and land behind the rest of the tag.
  const std::vector<std::string> sprites = PickOutRegex(logical);
  return ResetRegex(CorrectString(logical, 0), sprites);
}

std::string OrvikArabicReverser::CorrectString(std::string_view text, int numsFormat) const {
  const bool isKnown = numsFormat >= 0 && numsFormat <= static_cast<int>(NumCase::PERSIAN);
  const NumCase digits = isKnown ? static_cast<NumCase>(numsFormat) : NumCase::LATIN;
  return CorrectText(ExtractStrings(text), digits);
}

std::string OrvikArabicReverser::CorrectText(const std::vector<std::string_view>& segments, NumCase digits) const {
  std::string result;
  for (const auto segment : std::views::reverse(segments)) result += CorrectBetweenTags(segment, digits);
  return result;
}

// Peels off one enclosing pair per call, so "<b><i>x</i></b>" converts x at the third level, with
// both pairs left in place around it.
std::string OrvikArabicReverser::CorrectBetweenTags(std::string_view segment, NumCase digits) const {
  const size_t innerStart = segment.find('>') + 1;
  const size_t innerEnd = segment.rfind("</");
  // The last test catches a start tag without its '>': in "<size=20</size>" the first '>' is the
  // end tag's, so innerStart is 15 and innerEnd 8, and the segment is converted as plain text.
  if (!StartsWithTag(segment) || !EndsWithTag(segment) || innerEnd < innerStart) {
    // ReverseArabic sees the shaped forms, not the original letters, so the enabled ranges must
    // cover those forms too, or they would be turned back as if they were Latin.
    return ToUtf8(ReverseArabic(OrvikArabicInternals::Correct(ToUtf16(segment), digits)));
  }
  const std::string inner = CorrectBetweenTags(segment.substr(innerStart, innerEnd - innerStart), digits);
  return fmt::format("{}{}{}", segment.substr(0, innerStart), inner, segment.substr(innerEnd));
}

std::u16string OrvikArabicReverser::ReverseArabic(std::u16string_view text) const {
  const auto isReversed = [this](char16_t c) { return c == u' ' || CheckIsWithinRange(c); };
  // Everything is reversed first, then each run outside the ranges is reversed again to restore
  // its inner order. With X and Y as Arabic letters, "XY ab 12" becomes "21 ba YX" and then "12 ab
  // YX". A space ends a run, so words change places while their letters do not.
  std::u16string result(text.rbegin(), text.rend());
  for (auto run = result.begin(); run != result.end();) {
    run = std::find_if_not(run, result.end(), isReversed);
    const auto runEnd = std::find_if(run, result.end(), isReversed);
    std::reverse(run, runEnd);
    run = runEnd;
  }
  return result;
}

bool OrvikArabicReverser::CheckIsWithinRange(char16_t character) const {
  return std::ranges::any_of(
      ranges, [&](ArabicLetterRange range) { return range.low <= character && character <= range.high; });
}

}  // namespace zembrel::services
