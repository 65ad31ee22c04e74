#pragma once

#include <glm/vec4.hpp>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/async/ease.h"

namespace zembrel {

// A value of one to four numbers over time, given by keyframes. It holds its first and last value outside them.
class Curve {
 public:
  struct Key {
    float time = 0;
    glm::vec4 value{0};
    Ease ease = Ease::Linear;  // of the stretch that arrives at this key
    bool step = false;         // the value jumps on arrival instead
  };

  Curve() = default;

  // Reads "0: 0 0; 0.2: 1.2 1.2 OutBack; 0.5: 1 1 Step": times that never fall, each with equally many numbers and
  // perhaps an ease. None when the text is anything else.
  static std::optional<Curve> Parse(std::string_view text);

  bool Empty() const { return keys.empty(); }
  int Dimensions() const { return dimensions; }
  float Duration() const { return keys.empty() ? 0 : keys.back().time; }

  // An empty curve is zero everywhere.
  glm::vec4 Sample(float time) const;
  float Evaluate(float time) const { return Sample(time).x; }

 private:
  std::vector<Key> keys;
  int dimensions = 0;
};

// Lets a template give a curve in the form of `Curve::Parse`.
void ParseField(std::string_view text, Curve& value);

}  // namespace zembrel
