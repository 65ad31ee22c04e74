#pragma once

#include <functional>
#include <string>

#include "engine/async/observable.h"
#include "engine/scene/component.h"

namespace zembrel::services {

// Each may be absent.
struct DownloadCallbacks {
  std::function<void()> downloadStart;
  std::function<void(float)> downloading;
  std::function<void()> downloadComplete;
  std::function<void(const std::string& error)> downloadFailed;
  // Before downloadFailed, when the download would have left too little of the disk free.
  std::function<void()> lacksRoom;
};

// Downloads a bundle by name. Downloads may overlap: each reports to its own callbacks.
class BundleDownloadHelper : public Component {
 public:
  // Whether the bundle is now on the device.
  Task<bool> StartDownload(std::string manifestName, DownloadCallbacks callbacks = {});

  // Of every download.
  Observable<float> OnProgress() const { return progressed; }
  Observable<> OnComplete() const { return completed; }

 private:
  Subject<float> progressed;
  Subject<> completed;
};

}  // namespace zembrel::services
