#pragma once

#include "ui/ui_panel.h"

namespace zembrel::shell {

// One button for each language. A tap switches every label at once and is saved; the panel stays open.
class LanguagePanel : public ui::UIPanel {
 public:
  static void Describe(Fields<LanguagePanel>& f);

 private:
  Task<> OnEnter(CancellationToken token) override;
  Task<> AddLanguageButtons();
  Task<> Choose(std::string code);

  Ref<Button> exitBtn;
  Ref<Object> languageItemTemplate;  // Inactive, in a grid of two columns. Its "Tick" marks the language in use.
};

}  // namespace zembrel::shell
