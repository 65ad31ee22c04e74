#pragma once

#include <string>
#include <vector>

#include "engine/canvas/text.h"
#include "services/localization/localization.h"

namespace zembrel::shell {

// A label's filled-in text that follows the language, as `text="@key"` does for a plain key. It lasts until the label
// is given another text.
class LiveText : public Component {
 public:
  void Show(std::string key, std::vector<std::string> args);

 private:
  void OnCreate() override;
  void Refresh();

  std::string key;
  std::vector<std::string> args;
  std::string shown;
};

// Shows `services::Tr(key, args...)` on the label now and after every change of language.
void ShowTr(Text& label, std::string key, const std::vector<std::string>& args = {});
template <class First, class... Rest>
  requires(!std::is_same_v<First, std::vector<std::string>>)
void ShowTr(Text& label, std::string key, const First& first, const Rest&... rest) {
  ShowTr(label, std::move(key), std::vector<std::string>{fmt::to_string(first), fmt::to_string(rest)...});
}

}  // namespace zembrel::shell
