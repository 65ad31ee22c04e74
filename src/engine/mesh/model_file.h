#pragma once

#include <string>
#include <string_view>

#include "engine/render/triangle_mesh.h"

namespace zembrel {

// A baked model is one mesh in a file of its own, "models/<name>.mesh" among the assets, written by the baker from
// the recipe "assets/models/<name>.json".
std::string EncodeModel(const TriangleMesh& mesh);
// Throws `DataError` naming `source` when the bytes are no model or are cut short.
TriangleMesh DecodeModel(std::string_view bytes, std::string_view source);

}  // namespace zembrel
