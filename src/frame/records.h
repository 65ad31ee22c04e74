#pragma once

#include <any>
#include <functional>
#include <string>
#include <typeinfo>
#include <utility>

#include "engine/assets/sprite.h"
#include "ui/sprite_rows.h"

namespace zembrel::frame {

// One named text parameter of a parameter list.
struct Param {
  std::string name;
  std::string value;
};

// One named value of any type; the global pool's messages carry one each. Two are equal when their names are and their
// values are equal by the values' own equality. The hash leaves the value out.
class Prop {
 public:
  Prop() = default;
  template <class T>
  Prop(std::string name, T value)
      : name(std::move(name)), value(std::move(value)), equal([](const std::any& a, const std::any& b) {
          return a.type() == b.type() && std::any_cast<const T&>(a) == std::any_cast<const T&>(b);
        }) {}

  std::string name;
  std::any value;

  bool Equals(const Prop& other) const;
  std::size_t GetHashCode() const { return name.empty() ? 0 : std::hash<std::string>{}(name); }
  bool operator==(const Prop& other) const { return Equals(other); }

 private:
  bool (*equal)(const std::any&, const std::any&) = nullptr;
};

// One glyph of a sprite-font row, the same record as the current build's rows.
using ui::ShowingSpriteInfo;

}  // namespace zembrel::frame
