#pragma once

#include <deque>
#include <map>
#include <memory>
#include <string>

namespace zembrel {
class DataFolder;
}

namespace zembrel::platform {

// Stands in for the analytics and attribution services: `Shared<EventLog>()`. It keeps this run's latest events in
// the data folder, one JSON object a line, and sends nothing anywhere.
class EventLog {
 public:
  static constexpr auto kFile = "analytics.log";

  struct Event {
    std::string time;
    std::string name;
    std::map<std::string, std::string> properties;
  };

  void Track(std::string name, std::map<std::string, std::string> properties = {});
  // Starts writing the file; Track does so too. One write runs at a time: events that come meanwhile are written
  // when it ends. After a write that fails the file is left alone for the rest of the run, and the events are kept
  // only here.
  void Flush() const;

  // Oldest first.
  const std::deque<Event>& Events() const { return state->events; }

 private:
  struct State {
    std::deque<Event> events;
    bool writing = false;
    bool behind = false;
    bool failed = false;
  };

  static void Write(DataFolder& folder, const std::shared_ptr<State>& state);

  // Shared with the write's callback, which may come after this has gone.
  std::shared_ptr<State> state = std::make_shared<State>();
};

}  // namespace zembrel::platform
