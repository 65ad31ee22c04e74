/*
 * Tells whether a text holds a forbidden word. Both word lists are kept folded to one case and as
 * UTF-32, and each text is folded the same way before the search, which is what makes the
 * comparison ignore case. Border words are tried first, then inside words, and the first hit ends
 * the search.
 */
#include "social/ui/core/censor_words_detector.h"

#include <algorithm>
#include <nlohmann/json.hpp>

#include "engine/assets/assets.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"

namespace zembrel::social {

ZEMBREL_CLASS(ICensorWordsDetector, CensorWordsDetector);

namespace {

std::vector<std::u32string> Fold(const std::vector<std::string>& words) {
  std::vector<std::u32string> folded;
  for (const std::string& word : words) {
    // An empty word would be found in every text and censor it all, so it is dropped.
    if (!word.empty()) folded.push_back(ToUtf32(FoldCase(word)));
  }
  return folded;
}

bool IsWordCharacter(char32_t character) { return IsLetterOrDigit(character) || IsMark(character) || character == '_'; }

bool IsWordBoundary(const std::u32string& text, size_t at) {
  // The ends of the text count as non-word characters, so a word at the very start or end has its
  // boundary too.
  const bool before = at > 0 && IsWordCharacter(text[at - 1]);
  const bool after = at < text.size() && IsWordCharacter(text[at]);
  return before != after;
}

bool ContainsWholeWord(const std::u32string& text, const std::u32string& word) {
  // A hit inside a longer word does not end the search. For "cat" in "concat cat", the hit at 3
  // fails because 'n' and 'c' are both word characters, and the search goes on from 4 to the hit
  // at 7.
  for (size_t at = text.find(word); at != text.npos; at = text.find(word, at + 1)) {
    if (IsWordBoundary(text, at) && IsWordBoundary(text, at + word.size())) return true;
  }
  return false;
}

}  // namespace

bool CensorWordsDetector::IsCensored(std::string_view text) {
  // Lists given to the constructor have filled `folded` already, and the asset is then not read.
  // If reading throws, `folded` stays unset and the next call tries again.
  if (!folded) {
    const auto lists = Shared<Assets>().ReadJson(censorWords);
    Load({lists.at("border").get<std::vector<std::string>>(), lists.at("inside").get<std::vector<std::string>>()});
  }
  const std::u32string haystack = ToUtf32(FoldCase(text));
  return std::ranges::any_of(folded->border, [&](const auto& word) { return ContainsWholeWord(haystack, word); }) ||
         std::ranges::any_of(folded->inside, [&](const auto& word) { return haystack.find(word) != haystack.npos; });
}

void CensorWordsDetector::Load(const CensorWords& words) { folded = {Fold(words.border), Fold(words.inside)}; }

}  // namespace zembrel::social
