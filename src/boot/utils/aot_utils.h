#pragma once

#include <string>
#include <string_view>

#include "engine/async/ref.h"
#include "engine/async/task.h"

namespace zembrel {
class Object;
}

namespace zembrel::boot {

// The first object of that name under `parent`, level by level and in child order within a level; `parent` itself
// counts only with `includeSelf`. Inactive objects count too.
Ref<Object> FindUnder(const Object& parent, std::string_view name, bool includeSelf = false);
// The same, for a part that must be there: throws `InvalidOperation`, naming `owner`, when it is not.
Ref<Object> RequirePart(const Object& parent, std::string_view name, std::string_view owner);
// The first object of that name in the scene, inactive ones included.
Ref<Object> FindSceneObject(std::string_view name);

inline constexpr float kCheckConnectSeconds = 3;
// Whether a HEAD request of `url` succeeds within three seconds. It never fails: every error is a no.
Task<bool> CheckConnect(std::string url);

}  // namespace zembrel::boot
