#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/scene/fields.h"
#include "social/ui/core/hooks.h"

namespace zembrel::social {

struct CensorWords {
  // Forbidden as whole words.
  std::vector<std::string> border;
  // Forbidden anywhere, also inside a longer word.
  std::vector<std::string> inside;
};

// Ignores case. Field: censorWords, an asset that holds the two lists as JSON; it is read on first use.
class CensorWordsDetector final : public ICensorWordsDetector {
 public:
  static void Describe(Fields<CensorWordsDetector>& f) { f.Add(FIELD(censorWords)); }

  CensorWordsDetector() = default;
  explicit CensorWordsDetector(const CensorWords& words) { Load(words); }

  bool IsCensored(std::string_view text) override;

 private:
  struct FoldedWords {
    std::vector<std::u32string> border;
    std::vector<std::u32string> inside;
  };

  void Load(const CensorWords& words);

  std::string censorWords;
  std::optional<FoldedWords> folded;
};

}  // namespace zembrel::social
