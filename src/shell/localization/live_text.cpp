/*
 * Keeps a key with its arguments and translates them again whenever the texts change. Refresh
 * drops the key once the label no longer holds what it last wrote.
 */
#include "shell/localization/live_text.h"

namespace zembrel::shell {

ZEMBREL_COMPONENT(LiveText);

void LiveText::OnCreate() {
  services::Localization::Instance().TextsChanged().Subscribe(this, [this] { Refresh(); });
}

void LiveText::Show(std::string newKey, std::vector<std::string> newArgs) {
  key = std::move(newKey);
  args = std::move(newArgs);
  // Otherwise Refresh could take the label's present text for a foreign one and drop the new key.
  shown.clear();
  Refresh();
}

void LiveText::Refresh() {
  const Ref<Text> label = Get<Text>();
  if (key.empty() || !label) return;
  // Someone has written over it since.
  if (!shown.empty() && label->GetText() != shown) return key.clear();
  shown = services::Tr(key, args);
  label->SetText(shown);
}

void ShowTr(Text& label, std::string key, const std::vector<std::string>& args) {
  label.GetObject().GetOrAdd<LiveText>()->Show(std::move(key), args);
}

}  // namespace zembrel::shell
