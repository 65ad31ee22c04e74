#pragma once

#include <vector>

namespace zembrel {

// Where each row of a long list lies, measured down from the top of the first. Rows may differ in height.
class RowExtents {
 public:
  int Count() const { return static_cast<int>(heights.size()); }

  void SetSpacing(float value);
  void Insert(int index, int count, float height);
  void Remove(int index, int count);
  void SetHeight(int index, float height);

  float Height(int index) const { return heights.at(static_cast<size_t>(index)); }
  // `index` may be Count(): where one more row would begin.
  float Top(int index) const;
  float Bottom(int index) const { return Top(index) + Height(index); }
  float Length() const { return heights.empty() ? 0 : Bottom(Count() - 1); }

  // The rows [first, end) that reach into the stretch from `top` to `bottom`.
  struct Range {
    int first = 0;
    int end = 0;
  };
  Range Between(float top, float bottom) const;

 private:
  void ForgetTopsAfter(int index);

  std::vector<float> heights;
  float spacing = 0;
  mutable std::vector<float> tops{0};  // extended on demand
};

}  // namespace zembrel
