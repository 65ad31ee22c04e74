/*
 * Converts rotations between Euler angles, quaternions and matrices, and colours between hex text
 * and float channels.
 */
#include "engine/core/math.h"

#include <fmt/format.h>

#include "engine/core/parse_number.h"

namespace zembrel {

Quat QuatFromEuler(Vec3 degrees) {
  const Vec3 radians = degrees * kDegToRad;
  // The rightmost factor acts first, which gives the order z, x, y.
  return glm::angleAxis(radians.y, Vec3(0, 1, 0)) * glm::angleAxis(radians.x, Vec3(1, 0, 0)) *
         glm::angleAxis(radians.z, Vec3(0, 0, 1));
}

Vec3 EulerFromQuat(const Quat& rotation) { return EulerFromMatrix(glm::mat4_cast(glm::normalize(rotation))); }

Vec3 EulerFromMatrix(const Mat4& m) {
  // glm indexes by column, so m[2][1] is the y of the turned z axis, which is -sin(x). Rounding
  // can push it just past 1, where asin would give NaN.
  const float x = std::asin(std::clamp(-m[2][1], -1.0f, 1.0f));
  // Looking straight up or down, y and z turn about the same axis: all of it goes to z.
  if (std::hypot(m[2][0], m[2][2]) < 1e-6f) return Vec3(x, 0, std::atan2(-m[1][0], m[0][0])) * kRadToDeg;
  return Vec3(x, std::atan2(m[2][0], m[2][2]), std::atan2(m[0][1], m[1][1])) * kRadToDeg;
}

std::optional<Color> Color::Parse(std::string_view text) {
  if (!text.starts_with('#')) return std::nullopt;
  text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 4 && text.size() != 6 && text.size() != 8) return std::nullopt;

  const std::size_t digits = text.size() < 6 ? 1 : 2;
  unsigned channels[4] = {255, 255, 255, 255};
  for (std::size_t i = 0; i < text.size() / digits; ++i) {
    const auto channel = ParseNumber<unsigned>(text.substr(i * digits, digits), 16);
    if (!channel) return std::nullopt;
    // A single digit is repeated: in "#f80" the 8 becomes 8 * 0x11 = 0x88, and alpha keeps its
    // 255.
    channels[i] = digits == 1 ? *channel * 0x11 : *channel;
  }
  return FromBytes(channels[0], channels[1], channels[2], channels[3]);
}

std::string Color::ToHex() const {
  // Without the clamp a channel of 1.5 would print as three digits, 17e.
  const auto byte = [](float channel) { return RoundToInt(Clamp01(channel) * 255); };
  return fmt::format("#{:02x}{:02x}{:02x}", byte(r), byte(g), byte(b));
}

}  // namespace zembrel
