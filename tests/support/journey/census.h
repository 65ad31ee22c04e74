#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace zembrel::test {

// How much is alive in the running game: its objects by path, and its tasks, callbacks, tweens, database listeners,
// textures and physics bodies.
// The service's listeners are counted only if it is the embedded one.
class Census {
 public:
  static Census Take();
  // Destroys the rows of every list: their number follows the data and how far each list was scrolled. The lists
  // cannot be used afterwards.
  static void DropListRows();

  // The failure lists each count that differs by more than `slack`.
  testing::AssertionResult Equals(const Census& expected, int slack = 0) const;
  // The same census without one of its counts.
  Census Without(const std::string& what) const;
  int Count(const std::string& what) const;

 private:
  std::map<std::string, int> counts;
};

}  // namespace zembrel::test
