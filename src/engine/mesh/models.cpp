#include "engine/mesh/models.h"

#include <fmt/format.h>

#include "engine/assets/assets.h"
#include "engine/core/errors.h"
#include "engine/core/shared.h"
#include "engine/mesh/model_file.h"

namespace zembrel {

std::shared_ptr<const TriangleMesh> Models::Get(std::string_view name) {
  if (const auto found = loaded.find(name); found != loaded.end()) return found->second;
  const std::string path = fmt::format("models/{}.mesh", name);
  const Assets& assets = Shared<Assets>();
  if (!assets.Has(path)) throw KeyNotFound(fmt::format("there is no model \"{}\" among the baked assets", name));
  auto mesh = std::make_shared<const TriangleMesh>(DecodeModel(assets.ReadText(path), path));
  loaded.emplace(name, mesh);
  return mesh;
}

}  // namespace zembrel
