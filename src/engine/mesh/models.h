#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/mesh/model_file.h"

namespace zembrel {

// The baked models, as Shared<Models>(): each is read once, then shared by every renderer that shows it.
class Models {
 public:
  // Throw `KeyNotFound` when there is no such model, and `DataError` when its file is damaged.
  std::shared_ptr<const Model> GetModel(std::string_view name);
  // The finest level.
  std::shared_ptr<const TriangleMesh> Get(std::string_view name) { return GetModel(name)->levels.front().mesh; }

 private:
  std::map<std::string, std::shared_ptr<const Model>, std::less<>> loaded;
};

}  // namespace zembrel
