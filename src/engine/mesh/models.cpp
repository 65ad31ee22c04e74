/*
 * Keeps a map from name to decoded model: a hit returns the stored pointer, and a miss decodes the
 * asset's text and stores it, so a name whose lookup or decoding throws leaves no entry behind.
 */
#include "engine/mesh/models.h"

#include <fmt/format.h>

#include "engine/assets/assets.h"
#include "engine/core/errors.h"
#include "engine/core/shared.h"

namespace zembrel {

std::shared_ptr<const Model> Models::GetModel(std::string_view name) {
  if (const auto found = loaded.find(name); found != loaded.end()) return found->second;
  const std::string path = fmt::format("models/{}.mesh", name);
  const Assets& assets = Shared<Assets>();
  if (!assets.Has(path)) throw KeyNotFound(fmt::format("there is no model \"{}\" among the baked assets", name));
  auto model = std::make_shared<const Model>(DecodeModel(assets.ReadText(path), path));
  loaded.emplace(name, model);
  return model;
}

}  // namespace zembrel
