#pragma once

#include <optional>
#include <string>

#include "ui/dialog_panel.h"

namespace zembrel {
class Text;
}

namespace zembrel::social {

struct OkCancelConfig {
  // Shown as they are.
  std::string title;
  std::string content;
  // Empty: the panel's own captions.
  std::string okBtnTextKey;
  std::string cancelBtnTextKey;
  bool isCancelBtnVisible = true;
  bool isCloseBtnVisible = true;
};

// Asks a question or tells the player something. It answers true only when OK closed it.
class OkCancelPanel : public ui::DialogPanel,
                      public ui::IParameterReceiver<OkCancelConfig>,
                      public ui::IReturnValueProvider<bool> {
 public:
  using Config = OkCancelConfig;

  static void Describe(Fields<OkCancelPanel>& f);

  void InputParameter(Config config) override;
  bool GetReturnValue() const override { return returnValue; }

 private:
  void OnOkBtnClicked();

  Ref<Text> titleText;
  Ref<Text> contentText;
  Ref<Object> closeBtn;
  Ref<Object> okBtn;
  Ref<Object> cancelBtn;
  std::optional<float> pairedWidth;
  bool returnValue = false;
};

}  // namespace zembrel::social
