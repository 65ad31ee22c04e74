/*
 * Puts dictionary texts into labels and renews them when the language changes. LocalizationBinder
 * subscribes each of its items to the stream for that item's key, while LocalizationText keeps a
 * key with its arguments and looks the key up afresh whenever the texts are replaced.
 */
#include "services/localization/localized_labels.h"

#include "services/text/right_to_left.h"

namespace zembrel::services {

ZEMBREL_COMPONENT(LocalizationBinder);
ZEMBREL_COMPONENT(LocalizationText);

void LocalizationBinder::Describe(Fields<LocalizationBinder>& f) {
  f.Add(FIELD(localizationDictionary));
  f.Add(FIELD(textItems));
}

void LocalizationBinder::OnFirstFrame() {
  const auto dictionary = localizationDictionary ? localizationDictionary : Localization::Instance().Dictionary();
  // An item may name no label.
  for (const Item& item : textItems) {
    dictionary->GetValueObservable(item.key).Subscribe(this, [label = item.text](const std::string& text) {
      if (label) label->SetText(ToRTLString(text));
    });
  }
}

void LocalizationText::Describe(Fields<LocalizationText>& f) {
  f.Base<Text>().Add(FIELD(localizationKey), LocalizationKeyAttribute{});
}

void LocalizationText::OnFirstFrame() {
  // Shows what is loaded already; the subscription brings the later replacements.
  UpdateText();
  Localization::Instance().TextsChanged().Subscribe(this, [this] { UpdateText(); });
}

void LocalizationText::SetLocalizationKey(std::string key) {
  localizationKey = std::move(key);
  UpdateText();
}

void LocalizationText::UpdateText() {
  const std::string format = Localization::Instance()[localizationKey];
  // An unknown key comes back as itself, so this is empty only for an empty key or an empty entry,
  // and the label then keeps its text.
  if (!format.empty()) Show(format);
}

void LocalizationText::FormatByKey(const std::string& key, std::vector<std::string> args) {
  localizationKey = key;
  formatArgs = std::move(args);
  const std::string format = Localization::Instance()[localizationKey];
  // Without a text for the key the label's own text is the template: "Level {0}" with the argument
  // 7 becomes "Level 7".
  format.empty() ? SetText(FormatText(GetText(), formatArgs)) : Show(format);
}

void LocalizationText::Show(const std::string& format) { SetText(ToRTLString(FormatText(format, formatArgs), format)); }

}  // namespace zembrel::services
