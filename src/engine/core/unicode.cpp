/*
 * Handles UTF-8 text by code point on top of ICU. Decode and Encode carry the conversions to and
 * from UTF-32, the case mapping and the scans, and malformed input turns into U+FFFD instead of
 * raising an error. Functions that rebuild text, such as ToUpper, therefore replace malformed
 * bytes, while trimming and truncation only find a cut and copy the original bytes. Positions are
 * byte offsets that lie between characters.
 */
#include "engine/core/unicode.h"

#include <fmt/format.h>
#include <fmt/ranges.h>
#include <unicode/coll.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <memory>
#include <stdexcept>

namespace zembrel {
namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Reads the character at `position` and moves past it.
char32_t Decode(std::string_view text, std::size_t& position) {
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  UChar32 character = 0;
  // Moves on by at least one byte even over malformed input, so the loops that call this come to
  // an end. `position` must be below the size on entry.
  U8_NEXT_OR_FFFD(bytes, position, text.size(), character);
  return static_cast<char32_t>(character);
}

void Encode(char32_t character, std::string& text) {
  // Surrogates and values above 0x10FFFF have no UTF-8 form, and the unsafe append below does not
  // check for them.
  const char32_t valid = character > UCHAR_MAX_VALUE || U_IS_SURROGATE(character) ? kReplacement : character;
  std::uint8_t bytes[U8_MAX_LENGTH];
  int length = 0;
  U8_APPEND_UNSAFE(bytes, length, valid);
  text.append(bytes, bytes + length);
}

// Maps one character to one character, so a mapping that would lengthen the text is not made: "ß"
// stays "ß" in upper case and does not become "SS".
std::string MapCharacters(std::string_view text, UChar32 (*map)(UChar32)) {
  std::string mapped;
  for (std::size_t position = 0; position < text.size();) {
    Encode(static_cast<char32_t>(map(static_cast<UChar32>(Decode(text, position)))), mapped);
  }
  return mapped;
}

bool InCategories(char32_t character, std::uint32_t mask) {
  // The mask has one bit for each general category, so one test can cover a group of them, such as
  // all letters.
  return (U_GET_GC_MASK(static_cast<UChar32>(character)) & mask) != 0;
}

std::unique_ptr<const icu::Collator> MakeCollator() {
  UErrorCode status = U_ZERO_ERROR;
  // The root locale keeps the order independent of the user's language settings.
  std::unique_ptr<const icu::Collator> collator(icu::Collator::createInstance(icu::Locale::getRoot(), status));
  if (U_FAILURE(status)) {
    throw std::runtime_error(fmt::format("cannot load the collation tables: {}", u_errorName(status)));
  }
  return collator;
}

}  // namespace

std::u32string ToUtf32(std::string_view text) {
  std::u32string characters;
  for (std::size_t position = 0; position < text.size();) {
    characters += Decode(text, position);
  }
  return characters;
}

std::u16string ToUtf16(std::string_view text) {
  const auto units = icu::UnicodeString::fromUTF8(text);
  return {units.getBuffer(), static_cast<std::size_t>(units.length())};
}

std::string ToUtf8(std::u32string_view text) {
  std::string bytes;
  for (const char32_t character : text) {
    Encode(character, bytes);
  }
  return bytes;
}

std::string ToUtf8(std::u16string_view text) {
  std::string bytes;
  icu::UnicodeString(text.data(), static_cast<int>(text.size())).toUTF8String(bytes);
  return bytes;
}

std::string ToUtf8(char32_t character) { return ToUtf8(std::u32string_view(&character, 1)); }

// A malformed sequence comes back as the three bytes of U+FFFD and so differs from the input,
// while a U+FFFD that was really in the text survives the round trip.
bool IsValidUtf8(std::string_view text) { return ToUtf8(ToUtf32(text)) == text; }

int Utf16Length(std::string_view text) { return static_cast<int>(ToUtf16(text).size()); }

// Cuts between characters, so a surrogate pair is never split. With a limit of 2, "a😀b" counts 1
// and then 3 units and gives "a"; with a limit of 3 it gives "a😀".
std::string TruncateUtf16(std::string_view text, int maxUnits) {
  std::size_t end = 0;
  int units = 0;
  for (std::size_t position = 0; position < text.size(); end = position) {
    units += U16_LENGTH(Decode(text, position));
    if (units > maxUnits) {
      // Leaving here skips the loop's `end = position`, so `end` stays before the character that
      // did not fit.
      break;
    }
  }
  return std::string(text.substr(0, end));
}

std::string ToUpper(std::string_view text) { return MapCharacters(text, u_toupper); }

std::string ToLower(std::string_view text) { return MapCharacters(text, u_tolower); }

std::string FoldCase(std::string_view text) {
  return MapCharacters(text, [](UChar32 character) { return u_foldCase(character, U_FOLD_CASE_DEFAULT); });
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) { return FoldCase(a) == FoldCase(b); }

bool ContainsIgnoreCase(std::string_view text, std::string_view part) {
  // An empty part is found in any text.
  return FoldCase(text).find(FoldCase(part)) != std::string::npos;
}

bool IsLetter(char32_t character) { return InCategories(character, U_GC_L_MASK); }
bool IsDigit(char32_t character) { return InCategories(character, U_GC_ND_MASK); }
bool IsLetterOrDigit(char32_t character) { return IsLetter(character) || IsDigit(character); }
bool IsUpper(char32_t character) { return InCategories(character, U_GC_LU_MASK); }
bool IsLower(char32_t character) { return InCategories(character, U_GC_LL_MASK); }
// Goes by the White_Space property and not by category, so tabs and line breaks, which are control
// characters, count as well.
bool IsWhiteSpace(char32_t character) { return u_isUWhiteSpace(static_cast<UChar32>(character)); }
bool IsPunctuation(char32_t character) { return InCategories(character, U_GC_P_MASK); }
bool IsSymbol(char32_t character) { return InCategories(character, U_GC_S_MASK); }
bool IsControl(char32_t character) { return InCategories(character, U_GC_CC_MASK); }
bool IsMark(char32_t character) { return InCategories(character, U_GC_M_MASK); }
bool IsIgnorable(char32_t character) {
  return u_hasBinaryProperty(static_cast<UChar32>(character), UCHAR_DEFAULT_IGNORABLE_CODE_POINT);
}

bool IsRightToLeft(char32_t character) {
  const UCharDirection direction = u_charDirection(static_cast<UChar32>(character));
  return direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC;
}

// Lifts a sign to the level of the number after it, so that both are laid out in one left-to-right
// run. `levels` runs parallel to the UTF-16 units of `text`: for "-5" with levels 1, 2 it becomes
// 2, 2. The result tells whether anything changed.
bool KeepSignsWithTheirNumbers(std::u16string_view text, std::vector<std::uint8_t>& levels) {
  const auto isSign = [](char16_t c) { return c == u'+' || c == u'-' || c == u'\u2212'; };
  bool changed = false;
  // Adding 1 on the left, where subtracting from the size would wrap around for empty input.
  for (std::size_t i = 0; i + 1 < text.size() && i + 1 < levels.size(); ++i) {
    // A sign right after a letter or digit, as in "3-4", joins two parts and does not belong to
    // the number, so it keeps its level.
    if (!isSign(text[i]) || !IsDigit(text[i + 1]) || (i > 0 && IsLetterOrDigit(text[i - 1]))) continue;
    // The digits run left to right one level above the sign, which the run read from the right put behind them.
    if (levels[i] % 2 == 1 && levels[i + 1] == levels[i] + 1) {
      levels[i] = levels[i + 1];
      changed = true;
    }
  }
  return changed;
}

// Empty text counts as blank.
bool IsBlank(std::string_view text) { return std::ranges::all_of(ToUtf32(text), IsWhiteSpace); }

std::string Trim(std::string_view text) { return TrimEnd(TrimStart(text)); }

std::string TrimStart(std::string_view text) {
  std::size_t start = 0;
  std::size_t position = 0;
  while (position < text.size() && IsWhiteSpace(Decode(text, position))) {
    // Decode has already moved `position` past the character, so `start` follows only while that
    // character was white space.
    start = position;
  }
  return std::string(text.substr(start));
}

std::string TrimEnd(std::string_view text) {
  std::size_t end = 0;
  // Reads from the front and remembers the end of the last character that is not white space: "a b
  // " gives 3. Text of nothing but white space leaves 0 and gives an empty string.
  for (std::size_t position = 0; position < text.size();) {
    if (!IsWhiteSpace(Decode(text, position))) {
      end = position;
    }
  }
  return std::string(text.substr(0, end));
}

std::vector<std::string> Split(std::string_view text, std::string_view separator, EmptyParts empty) {
  std::vector<std::string> parts;
  while (true) {
    // An empty separator would match at 0 for ever, so the whole text is then taken as one part.
    const std::size_t end = separator.empty() ? std::string_view::npos : text.find(separator);
    const std::string_view part = text.substr(0, end);
    // With Keep, "a,,b" gives "a", "" and "b", and empty text gives one empty part. Otherwise the
    // empty ones are dropped.
    if (!part.empty() || empty == EmptyParts::Keep) {
      parts.emplace_back(part);
    }
    if (end == std::string_view::npos) {
      return parts;
    }
    text.remove_prefix(end + separator.size());
  }
}

std::vector<std::string> Split(std::string_view text, char separator, EmptyParts empty) {
  return Split(text, std::string_view(&separator, 1), empty);
}

std::string Join(const std::vector<std::string>& parts, std::string_view separator) {
  return fmt::format("{}", fmt::join(parts, separator));
}

std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to) {
  // The text is split before `to` goes in, so a `to` that contains `from` is not replaced again.
  // An empty `from` leaves the text as it is.
  return Join(Split(text, from), to);
}

int CompareCollated(std::string_view a, std::string_view b) {
  // Made on the first call and kept, as loading the tables is costly. If MakeCollator throws, the
  // next call tries again.
  static const std::unique_ptr<const icu::Collator> kCollator = MakeCollator();
  UErrorCode status = U_ZERO_ERROR;
  return kCollator->compareUTF8(a, b, status);
}

}  // namespace zembrel
