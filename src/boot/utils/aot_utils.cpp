#include "boot/utils/aot_utils.h"

#include <deque>

#include "engine/core/errors.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/host/http_transfer.h"
#include "engine/host/web.h"
#include "engine/scene/world.h"

namespace zembrel::boot {

Ref<Object> FindUnder(const Object& parent, std::string_view name, bool includeSelf) {
  if (includeSelf && parent.Name() == name) return Ref<Object>(const_cast<Object*>(&parent));
  const std::vector<Ref<Object>> children = parent.Children();
  std::deque<Ref<Object>> level(children.begin(), children.end());
  while (!level.empty()) {
    const Ref<Object> next = level.front();
    level.pop_front();
    if (next->Name() == name) return next;
    for (const Ref<Object>& child : next->Children()) level.push_back(child);
  }
  return {};
}

Ref<Object> RequirePart(const Object& parent, std::string_view name, std::string_view owner) {
  Ref<Object> part = FindUnder(parent, name);
  if (!part) throw InvalidOperation(fmt::format("The {} has no part \"{}\"", owner, name));
  return part;
}

Ref<Object> FindSceneObject(std::string_view name) { return FindUnder(World::Current().Root(), name); }

Task<bool> CheckConnect(std::string url) {
  try {
    co_await Shared<Web>().Send(
        {.url = url, .method = WebRequest::Method::Head, .timeoutSeconds = kCheckConnectSeconds});
    co_return true;
  } catch (const Error& error) {
    LogInfo("{} 无法连接: {}", WithoutQuery(url), error.what());
    co_return false;
  }
}

}  // namespace zembrel::boot
