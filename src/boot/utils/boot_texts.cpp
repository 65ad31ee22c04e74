#include "boot/utils/boot_texts.h"

#include <map>
#include <nlohmann/json.hpp>

#include <optional>
#include "engine/host/data_folder.h"

#include "boot/utils/aot_const.h"
#include "boot/utils/bundle_updates.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"
#include "platform/bundles/bundle_library.h"
#include "services/assets/loaded_asset.h"
#include "services/roads/start_scene.h"

namespace zembrel::boot {
namespace {

using Table = std::map<std::string, std::map<std::string, std::string, std::less<>>, std::less<>>;

// The boot shows these before any bundle is loaded, so they are built in.
const Table& BuiltIn() {
  static const Table table = {
      {"English",
       {{"check_connect", "Connecting to the server..."},
        {"check_update_and_downloading", "Checking for updates..."},
        {"net_timeout", "The server does not answer. Trying again..."},
        {"update_tip_no_size", "A new version of the game is ready. Download it now?"},
        {"yes", "Yes"},
        {"no", "No"},
        {"download_error_will_retry", "The download failed and will be tried again"},
        {"update_failed_start_anyway",
         "The new version could not be downloaded. The game starts with what it has and offers the update again "
         "next time."},
        {"check_update", "Checking for updates..."},
        {"download_assets_for_update", "Downloading the new version..."},
        {"current_download", "Downloaded"},
        {"update_finish", "The new version is ready"},
        {"net_error", "The game cannot reach its server. Check the connection, then try again."},
        {"retry", "Retry"}}},
      {"Chinese",
       {{"check_connect", "正在连接服务器..."},
        {"check_update_and_downloading", "正在检查更新..."},
        {"net_timeout", "服务器无响应，正在重试..."},
        {"update_tip_no_size", "游戏有新版本，现在下载吗？"},
        {"yes", "是"},
        {"no", "否"},
        {"download_error_will_retry", "下载失败，即将重试"},
        {"update_failed_start_anyway", "新版本下载失败。游戏将以现有内容启动，下次启动时会再次提供更新。"},
        {"check_update", "正在检查更新..."},
        {"download_assets_for_update", "正在下载新版本..."},
        {"current_download", "已下载"},
        {"update_finish", "新版本已就绪"},
        {"net_error", "无法连接游戏服务器。请检查网络后重试。"},
        {"retry", "重试"}}},
  };
  return table;
}

const std::string* Find(const std::string& language, const std::string& key) {
  const auto texts = BuiltIn().find(language);
  if (texts == BuiltIn().end()) return nullptr;
  const auto found = texts->second.find(key);
  return found == texts->second.end() ? nullptr : &found->second;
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
  // An update need not bring texts.
  if (!Shared<DataFolder>().Exists(fmt::format("Bundles/{}/{}", BundleUpdates::kBundle, constants.AotI18nLoadPath))) {
    return texts.table;
  }
  try {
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

std::string GetTextBy(const std::string& key) {
  const Ref<AotConst> aot = AotConst::Its();
  const AotConstClass constants = aot ? aot->aotConst : AotConstClass{};
  const std::string language =
      Shared<StoredSettings>().GetString(constants.GameId + "-LangType", constants.DefaultLangTypeAOT);
  const std::optional<nlohmann::json>& downloaded = Downloaded(constants);
  const nlohmann::json* document = downloaded ? &*downloaded : nullptr;
  for (const std::string& lang : {language, constants.DefaultLangTypeAOT}) {
    try {
      if (std::string text = EX_GetStringValByPath(document, lang + "." + key, ""); !text.empty()) return text;
    } catch (const Error& error) {
      LogError("The boot text {} is not a text: {}", key, error.what());
    }
  }
  if (const std::string* text = Find(language, key)) return *text;
  if (const std::string* text = Find(constants.DefaultLangTypeAOT, key)) return *text;
  return key;
}

}  // namespace zembrel::boot
