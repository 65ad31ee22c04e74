#include "frame/global_ids.h"

#include <map>
#include <mutex>
#include <string>

namespace zembrel::frame {

std::int64_t GetGlobalId(std::string_view counter) {
  // Process-wide on purpose: ids stay unique across restarts of a run, as the frame's names of tasks rely on.
  static std::mutex lock;
  static std::map<std::string, std::int64_t, std::less<>> last;
  const std::scoped_lock held(lock);
  auto found = last.find(counter);
  if (found == last.end()) found = last.emplace(std::string(counter), 0).first;
  return ++found->second;
}

}  // namespace zembrel::frame
