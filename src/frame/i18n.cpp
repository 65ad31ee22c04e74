#include "frame/i18n.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include <algorithm>

#include "engine/canvas/text.h"
#include "engine/core/json_depth.h"
#include "engine/core/unicode.h"
#include "engine/host/stored_settings.h"
#include "frame/frame_conf.h"
#include "frame/frame_const.h"
#include "frame/my_log.h"
#include "frame/res_loader.h"
#include "frame/scope.h"
#include "services/roads/start_scene.h"
#include "services/text/arabic_reverser.h"

namespace zembrel::frame {
namespace {

struct I18NStore {
  std::vector<Ref<I18N>> i18Ns;
  std::shared_ptr<nlohmann::ordered_json> i18nData;
  std::string currLang;
  std::vector<std::string> standardTypes;
  bool refreshed = false;
};

I18NStore& Store() { return Shared<I18NStore>(); }

}  // namespace

ZEMBREL_COMPONENT(I18N);

std::string FillPlaceholders(std::string text, const std::vector<std::string>& placeholders) {
  if (placeholders.empty()) return text;
  // One pass from the left, so that an entry that holds braces (a name, say) is never filled in turn.
  std::string filled;
  filled.reserve(text.size());
  for (std::size_t at = 0; at < text.size();) {
    const char c = text[at];
    if ((c == '{' || c == '}') && at + 1 < text.size() && text[at + 1] == c) {
      filled += c;
      at += 2;
      continue;
    }
    if (c == '{') {
      const std::size_t close = text.find('}', at + 1);
      const std::string_view digits =
          close == std::string::npos ? std::string_view() : std::string_view(text).substr(at + 1, close - at - 1);
      if (!digits.empty() && digits.size() <= 9 &&
          std::ranges::all_of(digits, [](char d) { return d >= '0' && d <= '9'; })) {
        if (const std::size_t index = std::stoul(std::string(digits)); index < placeholders.size()) {
          filled += placeholders[index];
          at = close + 1;
          continue;
        }
      }
    }
    filled += c;
    ++at;
  }
  return filled;
}

void I18N::Describe(Fields<I18N>& f) { f.Base<MyMono>().Add(FIELD(key)).Add(FIELD(langs)).Add(FIELD(placeholders)); }

const std::string& I18N::CurrLang() { return Store().currLang; }

void I18N::RefreshOnNextUse() { Store().refreshed = false; }

bool I18N::IsRefreshed() { return Store().refreshed; }

void I18N::TryRefresh() {
  I18NStore& store = Store();
  if (store.refreshed) return;
  store.refreshed = true;
  FrameConf::Its().Use("I18N", [](const nlohmann::ordered_json* section) {
    std::vector<std::string> types;
    if (section && section->contains("standardTypes") && (*section)["standardTypes"].is_array()) {
      for (const auto& type : (*section)["standardTypes"]) {
        if (type.is_string()) types.push_back(type.get<std::string>());
      }
    }
    Store().standardTypes = std::move(types);
  });
  store.i18Ns.clear();
  const roads::StartScene& scene = Shared<roads::StartScene>();
  ChangeLanguage(Shared<StoredSettings>().GetString(scene.langTypeKey, scene.defaultLangType));
}

void I18N::ChangeLanguage(const std::string& targetLanguage) {
  I18NStore& store = Store();
  if (std::ranges::find(store.standardTypes, targetLanguage) == store.standardTypes.end()) {
    MyLog::Error(targetLanguage + " 不是标准类型命名！");
    return;
  }
  store.currLang = targetLanguage;
  Shared<StoredSettings>().SetString(Shared<roads::StartScene>().langTypeKey, targetLanguage);
  const auto text = ResLoader::Its().Get<std::string>(FrameConst::ResType::I18N, targetLanguage);
  if (!text) return;
  // It may come with an update: a damaged document keeps the old texts, as a missing one does.
  nlohmann::ordered_json parsed = NestsTooDeeply(*text)
                                      ? nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded)
                                      : nlohmann::ordered_json::parse(*text, nullptr, false);
  if (!parsed.is_object()) {
    MyLog::Error(fmt::format("The texts of {} are not a JSON object of at most {} levels; the old texts stay",
                             targetLanguage, kMaxJsonDepth));
    return;
  }
  store.i18nData = std::make_shared<nlohmann::ordered_json>(std::move(parsed));
  for (const Ref<I18N>& label : std::vector(store.i18Ns)) {
    if (label) label->RefreshShow();
  }
}

int I18N::GetLanguageIdx(const std::string& targetLanguage) {
  const std::vector<std::string>& types = Store().standardTypes;
  const auto found = std::ranges::find(types, targetLanguage);
  if (found == types.end()) {
    MyLog::Error(targetLanguage + " 不是标准类型命名！");
    return 0;
  }
  return static_cast<int>(found - types.begin());
}

std::optional<std::string> I18N::GetTextBy(const std::string& key, const std::vector<std::string>& placeholders) {
  const std::optional<std::string> text = TextAsWritten(key, placeholders);
  // Labels draw what they are given from left to right, so a right-to-left text comes in display order.
  return text ? std::optional(Shared<services::OrvikArabicReverser>().Reverse(*text)) : std::nullopt;
}

std::optional<std::string> I18N::TextAsWritten(const std::string& key, const std::vector<std::string>& placeholders) {
  const std::shared_ptr<nlohmann::ordered_json> data = Store().i18nData;
  if (!data) return std::nullopt;
  const nlohmann::ordered_json* node = data.get();
  for (const std::string& name : Split(key, '.', EmptyParts::Drop)) {
    if (!node->is_object() || !node->contains(name)) return std::nullopt;
    node = &(*node)[name];
  }
  // A key set to null has no text, as a missing one. A key that names a group of texts, or a list, names no text of
  // its own: its label falls back as for a missing key rather than show the group's JSON.
  if (node->is_null()) return std::nullopt;
  if (node->is_structured()) {
    MyLog::Error(
        fmt::format("The text key {} names a group or a list of the texts of {}, not a text", key, Store().currLang));
    return std::nullopt;
  }
  std::string text = node->is_string() ? node->get<std::string>() : node->dump();
  if (!placeholders.empty()) text = FillPlaceholders(std::move(text), placeholders);
  return text;
}

void I18N::Init() {
  TryRefresh();
  Store().i18Ns.push_back(Ref<I18N>(this));
  textComp = Get<Text>();
  GetKey();
  RefreshShow();
}

const std::string& I18N::GetKey() {
  if (key.empty() && textComp) key = textComp->GetText();
  return key;
}

void I18N::RefreshShow() {
  if (key.empty()) return;
  if (key.find(' ') != std::string::npos) MyLog::Warn("暂时不支持带有空格的 i18n key：" + key);
  if (IsDestroyed()) return;
  std::string text = GetTextBy(key, placeholders).value_or("");
  if (text.empty()) {
    // A list shorter than the languages leaves the label with its own text.
    const int index = GetLanguageIdx(CurrLang());
    if (index < static_cast<int>(langs.size())) {
      text = Shared<services::OrvikArabicReverser>().Reverse(FillPlaceholders(langs[index], placeholders));
    }
  }
  if (text.empty() || !textComp) return;
  textComp->SetText(text);
}

void I18N::SetKey(std::string value) {
  key = std::move(value);
  RefreshShow();
}

void I18N::SetPlaceholders(std::vector<std::string> value) {
  placeholders = std::move(value);
  RefreshShow();
}

}  // namespace zembrel::frame
