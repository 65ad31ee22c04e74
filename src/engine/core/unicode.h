#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// Every std::string in the game is UTF-8. A malformed sequence reads as U+FFFD; nothing here throws on one.
namespace zembrel {

std::u32string ToUtf32(std::string_view text);
std::u16string ToUtf16(std::string_view text);
std::string ToUtf8(std::u32string_view text);
std::string ToUtf8(std::u16string_view text);
std::string ToUtf8(char32_t character);
bool IsValidUtf8(std::string_view text);

// Limits on names and messages count UTF-16 units: an emoji is two.
int Utf16Length(std::string_view text);
// The longest start of the text that has at most that many units; it never ends in half a character.
std::string TruncateUtf16(std::string_view text, int maxUnits);

// Character by character and the same in every language, so the length in characters never changes.
std::string ToUpper(std::string_view text);
std::string ToLower(std::string_view text);
// A form in which texts that differ only in case are equal.
std::string FoldCase(std::string_view text);
bool EqualsIgnoreCase(std::string_view a, std::string_view b);
bool ContainsIgnoreCase(std::string_view text, std::string_view part);

// In any script.
bool IsLetter(char32_t character);
bool IsDigit(char32_t character);
bool IsLetterOrDigit(char32_t character);
bool IsUpper(char32_t character);
bool IsLower(char32_t character);
bool IsWhiteSpace(char32_t character);
bool IsPunctuation(char32_t character);
bool IsSymbol(char32_t character);
bool IsControl(char32_t character);
// An accent or vowel sign that sits on the character before it.
bool IsMark(char32_t character);
// Shows nothing of its own, so that a text may hold it unseen: joiners, direction marks, variation selectors, fillers.
bool IsIgnorable(char32_t character);
bool IsRightToLeft(char32_t character);

// Takes the resolved embedding levels of one paragraph, one a unit, and puts a plus or minus sign that leads a number,
// at the start or after a space or punctuation ("+60", "-5"), at its number's level: the standard ordering leaves such
// a sign behind the digits in a run read from the right ("60+"), where a reader expects the number as it is written.
// Nothing else moves. Says whether a level changed.
bool KeepSignsWithTheirNumbers(std::u16string_view text, std::vector<std::uint8_t>& levels);

// Empty, or nothing but white space.
bool IsBlank(std::string_view text);
std::string Trim(std::string_view text);
std::string TrimStart(std::string_view text);
std::string TrimEnd(std::string_view text);

enum class EmptyParts { Keep, Drop };
// With EmptyParts::Keep there is always one more part than there are separators.
std::vector<std::string> Split(std::string_view text, std::string_view separator, EmptyParts empty = EmptyParts::Keep);
std::vector<std::string> Split(std::string_view text, char separator, EmptyParts empty = EmptyParts::Keep);
std::string Join(const std::vector<std::string>& parts, std::string_view separator);
std::string ReplaceAll(std::string_view text, std::string_view from, std::string_view to);

// Dictionary order ("apple", "Äpfel" and "Zoo" as a person would sort them): negative, zero or positive.
int CompareCollated(std::string_view a, std::string_view b);

}  // namespace zembrel
