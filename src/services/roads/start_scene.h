#pragma once

#include <string>
#include <vector>

#include "engine/async/ref.h"

namespace zembrel {
class Object;
}

namespace zembrel::roads {

// The start scene's switches as the frame reads them. Whoever enters the frame fills them in through
// `Shared<StartScene>()` first; the defaults run the older build alone, without debugging or downloads.
struct StartScene {
  bool useDebug = false;               // info and warning logs, debug overrides of data files
  bool useSelfOnly = true;             // the older build on its own UI stack, with no current-build screens
  bool useStreaming = false;           // resources may come from downloads and, with `useDebug`, from "Temp/"
  bool useUpdate = false;              // an update may be downloaded while loading
  bool useTest = false;                // the entrance runs the test start
  bool usePanelLoadingPref = false;    // the boot's loading panel, even when the older build has its own
  bool useAd = false;                  // the game's ads; without them every ad answers at once as if it had run
  bool confirmDownloadUpdate = false;  // the player agreed to download a waiting update
  std::string donwloadUrl;             // where updates come from, shown when a download fails
  // The built-in frame configuration, used when no downloaded one is found.
  std::string frameConf = R"({"I18N": {"standardTypes": ["English", "Spanish", "German", "French", "Russian",
                                                         "Japanese", "Chinese", "Arabic"]}})";
  std::string langTypeKey = "qyv.Zembrel-LangType";  // the stored setting that the boot's texts share
  std::string defaultLangType = "English";
  Ref<Object> frameThingsParent;  // where the frame keeps its own objects; a scene root when unset
  // For the test start: objects brought to life at once, and objects switched on one per frame once that is done.
  std::vector<Ref<Object>> thingsNeedInit;
  std::vector<Ref<Object>> activeWhenLoadOver;
};

}  // namespace zembrel::roads
