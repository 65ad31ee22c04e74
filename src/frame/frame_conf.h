#pragma once

#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <vector>

#include "frame/life_cycle.h"

namespace zembrel::frame {

// The frame's own configuration: one JSON object with a section per frame component ("UiFrame", "I18N"). With
// `useStreaming` it comes from the resource "FrameConf.json" of type "Config" when that has any text, else from the
// start scene's built-in copy.
class FrameConf : public Singleton<FrameConf> {
 public:
  // Hears the section, or null when the path is missing or leads to no object. A section path is a read path of
  // `json_paths.h` ("UiFrame", "Panels[1].layout"); a malformed one throws `InvalidArgument`.
  using Listener = std::function<void(const nlohmann::ordered_json* section)>;

  // Calls `listener` at once. Only the first listener of a path hears the reloads that follow.
  void Use(const std::string& frameCompName, Listener listener);
  // Reading it again tells every registered listener. A built-in copy that is not JSON is an error; a downloaded one
  // that is not a JSON object is logged and passed over.
  const nlohmann::ordered_json& GetFrameConfObject(bool reload = false);

 protected:
  void Init() override {}
  void RefreshSingleton() override;

 private:
  static const nlohmann::ordered_json* Section(const nlohmann::ordered_json& conf, const std::string& path);

  std::shared_ptr<nlohmann::ordered_json> frameConf;
  std::vector<std::pair<std::string, Listener>> listenFrameConfReload;
};

}  // namespace zembrel::frame
