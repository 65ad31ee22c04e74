/*
 * Fills a panel with one button for each language, cloned from an inactive template, and switches
 * the game's language on a tap. OnEnter builds the buttons before it hands over to the base class.
 * Each button's tick subscribes to the dictionary's current language, so Choose updates no button
 * itself: it loads the language and then records it.
 */
#include "shell/localization/language_panel.h"

#include "engine/canvas/button.h"
#include "engine/canvas/layout_group.h"
#include "engine/canvas/text.h"
#include "engine/core/shared.h"
#include "services/text/right_to_left.h"
#include "shell/localization/localization_manager.h"
#include "shell/save/game_config_dao.h"

namespace zembrel::shell {

ZEMBREL_COMPONENT(LanguagePanel);

void LanguagePanel::Describe(Fields<LanguagePanel>& f) {
  f.Base<UIPanel>();
  f.Add(FIELD(exitBtn)).Add(FIELD(languageItemTemplate));
}

Task<> LanguagePanel::OnEnter(CancellationToken token) {
  exitBtn->onClick.Subscribe(this, [this] { Close(); });
  // First, so that the panel does not come in empty.
  co_await AddLanguageButtons();
  co_await UIPanel::OnEnter(token);
}

Task<> LanguagePanel::AddLanguageButtons() {
  const auto languages = co_await Provided<LocalizationManager>().lp->GetLanguagesAsync();
  const Ref<Object> container = languageItemTemplate->Parent();
  for (const services::Language& language : languages) {
    const Ref<Object> item = languageItemTemplate->Clone(container);
    item->SetName(language.keyName);
    item->SetActive(true);
    item->GetInChildren<Text>()->SetText(services::ToRTLString(language.localizedName));
    item->GetInChildren<Button>()->onClick.Subscribe(this, [this, code = language.keyName] { return Choose(code); });
    const auto mark = [tick = item->Find("Tick"), code = language.keyName](const std::string& current) {
      tick->SetActive(current == code);
    };
    Provided<LocalizationManager>().ld->CurrentLanguage().Subscribe(this, mark);
  }
  const auto grid = container->Get<GridLayout>();
  const float rows = static_cast<float>(languages.size()) / 2;
  // The height is one cell plus half the count, not rounded, so an odd last button has room: five
  // languages get 3.5 cells and 2.5 gaps, where three rows take 3 cells and 2 gaps.
  container->SetSize({container->Size().x, grid->CellSize().y + (grid->CellSize().y + grid->Spacing().y) * rows});
  ForceLayout(*container);
}

Task<> LanguagePanel::Choose(std::string code) {
  // The record changes only after the load, so a language that fails to load is not saved.
  co_await Provided<LocalizationManager>().ld->LoadAsync(code);
  auto& record = Provided<GameConfigDao>();
  record.language = code;
  record.Save();
}

}  // namespace zembrel::shell
