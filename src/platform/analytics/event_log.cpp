#include "platform/analytics/event_log.h"

#include <nlohmann/json.hpp>

#include "engine/async/scheduler.h"
#include "engine/core/date_time.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"

namespace zembrel::platform {
namespace {

constexpr size_t kEventsKept = 200;

}  // namespace

void EventLog::Track(std::string name, std::map<std::string, std::string> properties) {
  events.push_back({DateTime::Utc(Time::Now()).ToIso(), std::move(name), std::move(properties)});
  if (events.size() > kEventsKept) events.pop_front();
  Flush();
}

void EventLog::Flush() const {
  using Json = nlohmann::ordered_json;
  std::string lines;
  for (const Event& event : events) {
    const Json line = {{"time", event.time}, {"event", event.name}, {"properties", event.properties}};
    lines += line.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
  }
  Shared<DataFolder>().Write(kFile, std::move(lines));
}

}  // namespace zembrel::platform
