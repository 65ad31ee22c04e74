#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "engine/async/task.h"

namespace zembrel {
class Object;
}

namespace zembrel::roads {

// What the frame's loading needs of the boot that entered it: `Shared<BootBridge>()`, filled in by the boot. Without a
// boot, the loading screen goes on a new object under the scene's "Canvas", and no update is ever downloaded.
struct BootBridge {
  // `NoRoom`: the disk has too little room for what the download still adds, which no retry mends.
  enum class DownloadStatus { Success, Failed, NoRoom };
  // Bytes in all, bytes so far.
  using Progress = std::function<void(std::int64_t total, std::int64_t downloaded)>;

  // The object that carries the loading screen, made when it does not exist yet.
  std::function<Ref<Object>()> loadingPanelObject;
  // Whether the content server answers.
  std::function<Task<bool>()> checkDownloadConnect;
  std::function<Task<DownloadStatus>(Progress)> downloadingTargetAssets;
  // A text of the boot's own table, by key, as written: the frame puts the lines it makes of it in display order.
  std::function<std::string(const std::string& key)> bootText;
  // Records that no accepted update waits any longer: once it is in, or when it could not be had, in which case the
  // next start offers it again.
  std::function<void()> clearMustUpdate;
};

}  // namespace zembrel::roads
