#pragma once

#include "files.h"

namespace zembrel::bake {

// Each recipe "<name>.json" under `folder` becomes "models/<name>.mesh": rounded pieces, placed, turned and coloured.
// docs/3d.md describes the recipes.
BakedFiles BakeModels(const fs::path& folder);

}  // namespace zembrel::bake
