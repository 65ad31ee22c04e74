#pragma once

#include <optional>
#include <string>

#include "ui/dialog_panel.h"

namespace zembrel {
class InputField;
}

namespace zembrel::social {

// Whether a player may take this name; if not, a toast says why. `longest` stands in for the operator's limit in the
// test of the length, and a name that holds `reserved` counts as badly formed.
Task<bool> CheckPlayerNameAsync(std::string name, std::optional<int> longest = {}, std::string reserved = {});

// Asks for a new name. Fields: inputField, okBtn.
class RenamePanel : public ui::DialogPanel {
 public:
  static void Describe(Fields<RenamePanel>& f);

 protected:
  void OnFirstFrame() override;

 private:
  Task<> ShowStoredName();
  Task<> OnOkBtnClicked();

  Ref<InputField> inputField;
  Ref<Button> okBtn;
};

}  // namespace zembrel::social
