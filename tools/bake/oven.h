#pragma once

#include <functional>

#include "files.h"

namespace zembrel::bake {

// Makes the slow files, several at a time, and keeps each under the digest of all that went into it. Any number of
// bakers may share one cache folder, and it may be deleted at any time.
class Oven {
 public:
  explicit Oven(fs::path cacheFolder);

  // `recipe` must hold everything that the result of `make` depends on, except the baker itself.
  void Order(std::string path, std::string_view recipe, std::function<std::string()> make);

  // Finishes the orders taken so far. Throws the first error of a `make`.
  BakedFiles Serve();

  // How many files were not in the cache.
  int MadeCount() const { return madeCount; }

 private:
  struct Dish {
    std::string path;
    fs::path cacheFile;
    std::function<std::string()> make;
    std::string content;
  };

  fs::path cacheFolder;
  std::string bakerDigest;
  std::vector<Dish> dishes;
  int madeCount = 0;
};

}  // namespace zembrel::bake
