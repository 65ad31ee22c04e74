#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/random.h"

namespace zembrel::shell {

enum class Sex { Male = 0, Female = 1 };

// Makes up player names from the lists given to Init.
class RandomName {
 public:
  struct NameList {
    std::vector<std::string> boys;
    std::vector<std::string> girls;
    std::vector<std::string> last;
  };

  // Sets this run's lists from {"boys": [...], "girls": [...], "last": [...]}. Throws if the text is not that.
  static void Init(std::string_view json);

  // Copies the lists as they are now. By default the names differ from run to run, unless the run has a seed.
  RandomName();
  explicit RandomName(Random rand);

  // "First Last", with `middle` further first names or initials in between.
  std::string Generate(Sex sex, int middle = 0, bool isInitial = false);
  // What is not given is drawn for each name.
  std::vector<std::string> RandomNames(int number, int maxMiddleNames, std::optional<Sex> sex = {},
                                       std::optional<bool> initials = {});

 private:
  NameList names;
  Random rand;
};

}  // namespace zembrel::shell
