#pragma once

#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <string>
#include <vector>

#include "frame/life_cycle.h"

namespace zembrel {
class Text;
}

namespace zembrel::frame {

// A label that shows the text of `key` in the current language, or, when the language has none, its own text for that
// language from `langs` (one per language of the frame configuration's "I18N.standardTypes"), or else what it showed.
// A label without a key takes its design-time text as the key. "{0}", "{1}" ... are filled from `placeholders`.
//
// The texts of each language are a JSON document, the resource of type "I18N" named like the language. The chosen
// language is the stored setting that the boot's own texts read.
class I18N : public MyMono {
 public:
  static void Describe(Fields<I18N>& f);

  const std::string& GetKey();
  void RefreshShow();
  void SetKey(std::string value);
  void SetPlaceholders(std::vector<std::string> value);

  static const std::string& CurrLang();
  static void TryRefresh();
  static void RefreshOnNextUse();
  // Whether the texts have been loaded since the last re-arm.
  static bool IsRefreshed();
  // Refused, with an error logged, for a name outside the standard list.
  static void ChangeLanguage(const std::string& targetLanguage);
  // 0, with an error logged, for a name outside the standard list.
  static int GetLanguageIdx(const std::string& targetLanguage);
  // In display order, for a label that draws from left to right. None when the key is missing or null, and, with an
  // error logged, when it names a group of texts or a list; a number or a flag gives its text form.
  static std::optional<std::string> GetTextBy(const std::string& key, const std::vector<std::string>& placeholders);
  // As written, for a caller that joins it into a longer line before putting that in display order.
  static std::optional<std::string> TextAsWritten(const std::string& key, const std::vector<std::string>& placeholders);

  std::string key;
  std::vector<std::string> langs;
  std::vector<std::string> placeholders;

 protected:
  void Init() override;

 private:
  Ref<Text> textComp;
};

// Fills "{0}", "{1}" ... with the entries in one pass from the left, as composite formatting does: "{{" and "}}" are
// one brace each, and a placeholder without an entry stays as written. Without entries the text is kept as it is.
std::string FillPlaceholders(std::string text, const std::vector<std::string>& placeholders);

}  // namespace zembrel::frame
