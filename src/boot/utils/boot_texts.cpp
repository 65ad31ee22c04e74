#include "boot/utils/boot_texts.h"

#include <nlohmann/json.hpp>

#include <optional>
#include "engine/host/data_folder.h"

#include "boot/utils/aot_const.h"
#include "boot/utils/bundle_updates.h"
#include "engine/assets/assets.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"
#include "platform/bundles/bundle_library.h"
#include "services/assets/loaded_asset.h"
#include "services/roads/start_scene.h"
#include "services/text/arabic_reverser.h"

namespace zembrel::boot {
namespace {

// The boot shows these before any bundle is loaded, so they ship with the game: one object of texts by key per
// language.
constexpr auto kBuiltInTexts = "data/boot/AotI18N.json";

struct BuiltInTexts {
  std::optional<nlohmann::json> table;
};

const nlohmann::json& BuiltIn() {
  std::optional<nlohmann::json>& table = Shared<BuiltInTexts>().table;
  if (!table) table = nlohmann::json::parse(Shared<Assets>().ReadText(kBuiltInTexts));
  return *table;
}

// An update may bring the boot's texts, as {"English": {"key": "text"}, ...} in the update bundle at `AotI18nLoadPath`.
// Read once a run.
struct DownloadedTexts {
  bool read = false;
  std::optional<nlohmann::json> table;
};

const std::optional<nlohmann::json>& Downloaded(const AotConstClass& constants) {
  DownloadedTexts& texts = Shared<DownloadedTexts>();
  if (texts.read) return texts.table;
  texts.read = true;
  if (!Shared<roads::StartScene>().useStreaming ||
      !Shared<platform::BundleLibrary>().IsCached(BundleUpdates::kBundle)) {
    return texts.table;
  }
  const std::string address = std::string(BundleUpdates::kBundle) + ":" + constants.AotI18nLoadPath;
  try {
    // An update need not bring texts. Its constants may name a path that leads out of the data folder, which the
    // folder refuses.
    if (!Shared<DataFolder>().Exists(fmt::format("Bundles/{}/{}", BundleUpdates::kBundle, constants.AotI18nLoadPath))) {
      return texts.table;
    }
    const std::string text = services::LoadedAsset::Load(address).As<std::string>();
    if (!text.empty()) texts.table = nlohmann::json::parse(text);
  } catch (const std::exception& error) {
    // The built-in texts stand in for a damaged copy.
    LogError("The boot texts of {} cannot be read: {}", address, error.what());
  }
  return texts.table;
}

}  // namespace

std::string EX_GetStringValByPath(const nlohmann::json* document, const std::string& path,
                                  const std::string& defaultVal) {
  if (!document) return defaultVal;
  const nlohmann::json* token = document;
  std::size_t start = 0;
  while (start <= path.size()) {
    const std::size_t dot = std::min(path.find('.', start), path.size());
    const std::string name = path.substr(start, dot - start);
    if (!token->is_object()) return defaultVal;
    const auto found = token->find(name);
    if (found == token->end()) return defaultVal;
    token = &*found;
    start = dot + 1;
  }
  if (token->is_null()) return defaultVal;
  if (token->is_string()) return token->get<std::string>();
  if (token->is_object() || token->is_array()) throw InvalidArgument("Not a text at " + path);
  return token->dump();
}

namespace {

// The first text for `key` that can be shown, as written or in display order. A text that cannot be put in display
// order (a tag never closed) is passed over like one that is not a text, so that a damaged update never stops the boot.
std::string FindText(const std::string& key, bool displayOrder) {
  const Ref<AotConst> aot = AotConst::Its();
  const AotConstClass constants = aot ? aot->aotConst : AotConstClass{};
  const std::string language =
      Shared<StoredSettings>().GetString(constants.GameId + "-LangType", constants.DefaultLangTypeAOT);
  const std::optional<nlohmann::json>& downloaded = Downloaded(constants);
  const nlohmann::json* document = downloaded ? &*downloaded : nullptr;
  for (const nlohmann::json* texts : {document, &BuiltIn()}) {
    for (const std::string& lang : {language, constants.DefaultLangTypeAOT}) {
      try {
        if (std::string text = EX_GetStringValByPath(texts, lang + "." + key, ""); !text.empty()) {
          // Labels draw what they are given from left to right, so a right-to-left text comes in display order.
          std::string shown = Shared<services::OrvikArabicReverser>().Reverse(text);
          return displayOrder ? shown : text;
        }
      } catch (const Error& error) {
        LogError("The boot text {} is not a text: {}", key, error.what());
      }
    }
  }
  return key;
}

}  // namespace

std::string GetTextBy(const std::string& key) { return FindText(key, true); }

std::string TextAsWritten(const std::string& key) { return FindText(key, false); }

}  // namespace zembrel::boot
