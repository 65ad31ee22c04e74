#pragma once

#include <deque>
#include <map>
#include <string>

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
  // Starts writing the file; Track does so too.
  void Flush() const;

  // Oldest first.
  const std::deque<Event>& Events() const { return events; }

 private:
  std::deque<Event> events;
};

}  // namespace zembrel::platform
