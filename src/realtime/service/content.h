#pragma once

#include <filesystem>
#include <string_view>

#include "realtime/model/value.h"

namespace zembrel::realtime {

// The piece of a file below `folder` that starts at `offset`: {size: of the whole file, data: base64}.
// Throws Error, also for a name or a link that leads out of the folder.
Value ReadContent(const std::filesystem::path& folder, std::string_view name, int64_t offset);

}  // namespace zembrel::realtime
