#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "engine/render/triangle_mesh.h"

namespace zembrel {

// The baked models, as Shared<Models>(): each is read once, then shared by every renderer that shows it.
class Models {
 public:
  // Throws `KeyNotFound` when there is no such model, and `DataError` when its file is damaged.
  std::shared_ptr<const TriangleMesh> Get(std::string_view name);

 private:
  std::map<std::string, std::shared_ptr<const TriangleMesh>, std::less<>> loaded;
};

}  // namespace zembrel
