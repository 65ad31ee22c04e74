#include "services/localization/localization.h"

#include <charconv>

#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"
#include "services/text/right_to_left.h"

namespace zembrel::services {
namespace {

constexpr auto kLanguageSetting = "Localization";

}  // namespace

Localization& Localization::Instance() { return Shared<Localization>(); }

void Localization::SetDictionary(Ref<LocalizationDictionary> value) {
  dictionary = value;
  languageWatch = dictionary->CurrentLanguage().Subscribe([this](const std::string& code) {
    Shared<TextLanguage>().Set(code, [](const std::string& key) { return Tr(key); });
    textsChanged.Emit();
  });
}

const std::string& Localization::Language() {
  if (language.empty()) {
    language = Shared<StoredSettings>().GetString(kLanguageSetting, dictionary->CurrentLanguage().Get());
  }
  return language;
}

void Localization::SetLanguage(std::string value) {
  // The game's own language screen loads the dictionary without a word here, so the choice held may no longer be the
  // one shown.
  if (value == language && (value == dictionary->CurrentLanguage().Get() || value == loading)) return;
  language = std::move(value);
  Shared<StoredSettings>().SetString(kLanguageSetting, language);
  loading = language;
  Load(language).Forget();
}

Task<> Localization::Load(std::string code) {
  try {
    co_await dictionary->LoadAsync(code);
  } catch (...) {
    if (loading == code) loading.clear();
    throw;
  }
  if (loading == code) loading.clear();
  changed.Emit();
}

std::string FormatText(std::string_view format, const std::vector<std::string>& args) {
  std::string text;
  const char* const end = format.data() + format.size();
  for (const char* at = format.data(); at != end; ++at) {
    size_t index = 0;
    const auto [after, error] = std::from_chars(at + 1, end, index);
    if (*at == '{' && error == std::errc() && after != end && *after == '}' && index < args.size()) {
      text += args[index];
      at = after;
    } else {
      text += *at;
    }
  }
  return text;
}

std::string Tr(std::string_view key, const std::vector<std::string>& args) {
  const Localization& localization = Localization::Instance();
  const auto dictionary = localization.Dictionary();
  if (dictionary && dictionary->IsReady() && !dictionary->ContainsKey(key)) {
    Log(LogLevel::Unhandled,
        fmt::format("There is no text \"{}\" in {}; add it to assets/lang", key, dictionary->CurrentLanguage().Get()));
  }
  return ToRTLString(FormatText(localization[key], args), localization[key]);
}

}  // namespace zembrel::services
