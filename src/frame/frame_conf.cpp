#include "frame/frame_conf.h"

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "engine/core/json_depth.h"
#include "frame/frame_const.h"
#include "frame/json_paths.h"
#include "frame/my_log.h"
#include "frame/res_loader.h"
#include "services/roads/start_scene.h"

namespace zembrel::frame {

void FrameConf::RefreshSingleton() {
  listenFrameConfReload.clear();
  GetFrameConfObject(true);
}

const nlohmann::ordered_json* FrameConf::Section(const nlohmann::ordered_json& conf, const std::string& path) {
  return EX_GetJObjectByPath(&conf, path);
}

const nlohmann::ordered_json& FrameConf::GetFrameConfObject(bool reload) {
  if (!reload && frameConf) return *frameConf;
  if (Shared<roads::StartScene>().useStreaming) {
    const auto text =
        ResLoader::Its().Get<std::string>(FrameConst::ResType::Config, FrameConst::Names::FrameConfFileName);
    if (text && !text->empty()) {
      // It comes with an update: a damaged copy leaves the configuration that the frame has, or the built-in one.
      nlohmann::ordered_json parsed = NestsTooDeeply(*text)
                                          ? nlohmann::ordered_json(nlohmann::ordered_json::value_t::discarded)
                                          : nlohmann::ordered_json::parse(*text, nullptr, false);
      if (parsed.is_object()) {
        frameConf = std::make_shared<nlohmann::ordered_json>(std::move(parsed));
      } else {
        MyLog::Error(fmt::format("The downloaded {} is not a JSON object of at most {} levels; it is passed over",
                                 FrameConst::Names::FrameConfFileName, kMaxJsonDepth));
      }
    }
  }
  if (!frameConf) {
    frameConf =
        std::make_shared<nlohmann::ordered_json>(nlohmann::ordered_json::parse(Shared<roads::StartScene>().frameConf));
  }
  const std::shared_ptr<nlohmann::ordered_json> conf = frameConf;
  for (const auto& [path, listener] : std::vector(listenFrameConfReload)) listener(Section(*conf, path));
  return *conf;
}

void FrameConf::Use(const std::string& frameCompName, Listener listener) {
  const nlohmann::ordered_json& conf = GetFrameConfObject();
  const bool known =
      std::ranges::any_of(listenFrameConfReload, [&](const auto& pair) { return pair.first == frameCompName; });
  if (!known) listenFrameConfReload.emplace_back(frameCompName, listener);
  listener(Section(conf, frameCompName));
}

}  // namespace zembrel::frame
