#include "boot/utils/boot_texts.h"

#include <map>

#include "boot/utils/aot_const.h"
#include "engine/core/shared.h"
#include "engine/host/stored_settings.h"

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
        {"check_update", "Checking for updates..."},
        {"download_assets_for_update", "Downloading the new version..."},
        {"current_download", "Downloaded"},
        {"update_finish", "The new version is ready"},
        {"wait_for_server", "The server does not answer yet. The game goes on as soon as it does."}}},
      {"Chinese",
       {{"check_connect", "正在连接服务器..."},
        {"check_update_and_downloading", "正在检查更新..."},
        {"net_timeout", "服务器无响应，正在重试..."},
        {"update_tip_no_size", "游戏有新版本，现在下载吗？"},
        {"yes", "是"},
        {"no", "否"},
        {"download_error_will_retry", "下载失败，即将重试"},
        {"check_update", "正在检查更新..."},
        {"download_assets_for_update", "正在下载新版本..."},
        {"current_download", "已下载"},
        {"update_finish", "新版本已就绪"},
        {"wait_for_server", "服务器暂无响应，连接后游戏将继续。"}}},
  };
  return table;
}

const std::string* Find(const std::string& language, const std::string& key) {
  const auto texts = BuiltIn().find(language);
  if (texts == BuiltIn().end()) return nullptr;
  const auto found = texts->second.find(key);
  return found == texts->second.end() ? nullptr : &found->second;
}

}  // namespace

std::string GetTextBy(const std::string& key) {
  const Ref<AotConst> aot = AotConst::Its();
  const AotConstClass constants = aot ? aot->aotConst : AotConstClass{};
  const std::string language =
      Shared<StoredSettings>().GetString(constants.GameId + "-LangType", constants.DefaultLangTypeAOT);
  if (const std::string* text = Find(language, key)) return *text;
  if (const std::string* text = Find(constants.DefaultLangTypeAOT, key)) return *text;
  return key;
}

}  // namespace zembrel::boot
