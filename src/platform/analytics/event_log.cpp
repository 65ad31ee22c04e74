/*
 * Holds the latest events in a queue and writes the whole file anew from it instead of appending.
 * Track adds an event and calls Flush, which starts a write or, if one is running, marks the state
 * as behind so that the write's callback starts the next.
 */
#include "platform/analytics/event_log.h"

#include <nlohmann/json.hpp>

#include "engine/async/scheduler.h"
#include "engine/core/date_time.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"

namespace zembrel::platform {
namespace {

constexpr size_t kEventsKept = 200;

std::string Lines(const std::deque<EventLog::Event>& events) {
  using Json = nlohmann::ordered_json;
  std::string lines;
  for (const EventLog::Event& event : events) {
    const Json line = {{"time", event.time}, {"event", event.name}, {"properties", event.properties}};
    // With `replace`, invalid UTF-8 becomes a replacement character; the default handler would
    // throw.
    lines += line.dump(-1, ' ', false, Json::error_handler_t::replace) + '\n';
  }
  return lines;
}

}  // namespace

void EventLog::Track(std::string name, std::map<std::string, std::string> properties) {
  std::deque<Event>& events = state->events;
  events.push_back({DateTime::Utc(Time::Now()).ToIso(), std::move(name), std::move(properties)});
  // The 201st event drops the first, which is gone from the file at the next write.
  if (events.size() > kEventsKept) events.pop_front();
  Flush();
}

void EventLog::Flush(Written written) const {
  if (written) state->toldByTheNextWrite.push_back(std::move(written));
  Write(Shared<DataFolder>(), state);
}

void EventLog::Write(DataFolder& folder, const std::shared_ptr<State>& state) {
  if (state->writing) {
    // The running write took its text earlier, so those waiting stay in `toldByTheNextWrite` until
    // a write that has their events.
    state->behind = true;
    return;
  }
  state->writing = true;
  state->behind = false;
  // The folder outlives the callback: it is the folder that calls it.
  const std::vector<Written> told = std::exchange(state->toldByTheNextWrite, {});
  folder.WriteUnlogged(kFile, Lines(state->events), [&folder, state, told](const std::optional<std::string>& failure) {
    state->writing = false;
    if (!failure) {
      state->warned = false;
    } else if (!std::exchange(state->warned, true)) {
      LogError("{}", *failure);
      LogWarning("{} is not written again until the next event, which brings the events kept meanwhile", kFile);
    }
    for (const Written& tell : told) tell(!failure);
    // If a callback above has already started a write, that cleared `behind`, so no needless one
    // follows.
    if (state->behind) Write(folder, state);
  });
}

}  // namespace zembrel::platform
