/*
 * Passes messages to the engine log, holding back information and warnings unless debugging is on,
 * and numbers the lines of `PrintNumbered` from a shared counter.
 */
#include "frame/my_log.h"

#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "services/roads/start_scene.h"

namespace zembrel::frame {
namespace {

struct PrintCounter {
  int printIndex = 0;
};

// Asked anew for each message, so a change of the flag takes effect with the next one.
bool Debugging() { return Shared<roads::StartScene>().useDebug; }

}  // namespace

void MyLog::Info(std::string_view info) {
  if (Debugging()) Log(LogLevel::Info, info);
}

void MyLog::Warn(std::string_view info) {
  if (Debugging()) Log(LogLevel::Warning, info);
}

void MyLog::Error(std::string_view info) { Log(LogLevel::Error, info); }

void PrintNumbered(std::initializer_list<std::string_view> infos) {
  std::string line = "次序< " + std::to_string(++Shared<PrintCounter>().printIndex) + " >";
  if (infos.size() > 0) {
    line += "   ";
    bool first = true;
    for (const std::string_view info : infos) {
      // The flag is true for the first text only, so "a" and "b" are joined as "a , b" with no
      // separator in front.
      if (!std::exchange(first, false)) line += " , ";
      line += info;
    }
  }
  Log(LogLevel::Info, line);
}

}  // namespace zembrel::frame
