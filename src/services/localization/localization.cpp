#include "services/localization/localization.h"

#include <algorithm>
#include <charconv>

#include "engine/canvas/text.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/core/unicode.h"
#include "engine/host/stored_settings.h"
#include "services/text/right_to_left.h"

namespace zembrel::services {
namespace {

constexpr auto kLanguageSetting = "Localization";

// What fills a blank may be another player's name. A character that opens or closes a run of another direction (an
// embedding, an override or an isolate) would reach past the blank and turn the rest of the sentence round.
std::string WithoutDirectionalRuns(const std::string& text) {
  const auto isRunMark = [](char32_t c) {
    return (c >= U'\u202A' && c <= U'\u202E') || (c >= U'\u2066' && c <= U'\u2069');
  };
  if (text.find('\xE2') == std::string::npos) return text;
  std::u32string characters = ToUtf32(text);
  std::erase_if(characters, isRunMark);
  return ToUtf8(characters);
}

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
  failed.clear();
  Load(language).Forget();
}

Task<> Localization::Load(std::string code) {
  try {
    co_await dictionary->LoadAsync(code);
  } catch (...) {
    if (loading == code) loading.clear();
    if (code == language) failed = code;
    throw;
  }
  if (loading == code) loading.clear();
  // A choice made since has been kept, and its texts may have come first: they are brought back over these.
  if (code != language) {
    if (dictionary->CurrentLanguage().Get() != language && loading != language && failed != language) {
      loading = language;
      Load(language).Forget();
    }
    co_return;
  }
  changed.Emit();
}

std::string FormatText(std::string_view format, const std::vector<std::string>& args) {
  std::string text;
  const char* const end = format.data() + format.size();
  for (const char* at = format.data(); at != end; ++at) {
    size_t index = 0;
    const auto [after, error] = std::from_chars(at + 1, end, index);
    if (*at == '{' && error == std::errc() && after != end && *after == '}' && index < args.size()) {
      text += WithoutDirectionalRuns(args[index]);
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
