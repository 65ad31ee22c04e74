#pragma once

#include <optional>

#include "shell/random_name.h"
#include "ui/dialog_panel.h"

namespace zembrel {
class InputField;
}

namespace zembrel::social {

// The game's own rename dialog, which suggests names. Its argument says whether it has a close button.
class ForceRenamePanel : public ui::DialogPanel, public ui::IParameterReceiver<bool> {
 public:
  static void Describe(Fields<ForceRenamePanel>& f);

  void InputParameter(bool showClose) override { showCloseButton = showClose; }

 private:
  void OnCreate() override;
  Task<> OnEnter(CancellationToken token) override;

  // None means either.
  void Choose(std::optional<shell::Sex> sex);
  void OnRandomNameButtonClicked();
  std::string GenerateNameWithLengthLimit(shell::Sex sex);
  Task<> OnOkBtnClicked();

  Ref<Button> closeButton;
  Ref<Button> saveButton;
  Ref<Button> randomNameButton;
  Ref<Button> maleButton;
  Ref<Button> femaleButton;
  Ref<Button> randomGenderButton;
  Ref<Object> maleCheckMark;
  Ref<Object> femaleCheckMark;
  Ref<Object> randomCheckMark;
  Ref<InputField> inputField;

  bool showCloseButton = true;
  std::optional<shell::Sex> gender;
  std::optional<shell::RandomName> randomName;
};

}  // namespace zembrel::social
