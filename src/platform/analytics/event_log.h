#pragma once

#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace zembrel {
class DataFolder;
}

namespace zembrel::platform {

// Stands in for the analytics and attribution services: `Shared<EventLog>()`. It keeps this run's latest events in
// the data folder, one JSON object a line, and sends nothing anywhere.
class EventLog {
 public:
  static constexpr auto kFile = "analytics.log";

  // Called on the main thread: true once the events held when it was asked for are in the file, false if they could
  // not be written.
  using Written = std::function<void(bool written)>;

  struct Event {
    std::string time;
    std::string name;
    std::map<std::string, std::string> properties;
  };

  void Track(std::string name, std::map<std::string, std::string> properties = {});
  // Starts writing the file; Track does so too. One write runs at a time: events that come meanwhile are written
  // when it ends. Every write holds all the events kept here, so after one that fails (a disk full for a moment) the
  // next event, or one that came during the failed write, tries again and loses none. The failure is logged once,
  // with a warning, until a write succeeds.
  void Flush(Written written = {}) const;

  // Oldest first.
  const std::deque<Event>& Events() const { return state->events; }

 private:
  struct State {
    std::deque<Event> events;
    bool writing = false;
    bool behind = false;
    bool warned = false;
    std::vector<Written> toldByTheNextWrite;
  };

  static void Write(DataFolder& folder, const std::shared_ptr<State>& state);

  // Shared with the write's callback, which may come after this has gone.
  std::shared_ptr<State> state = std::make_shared<State>();
};

}  // namespace zembrel::platform
