#include "engine/core/math.h"

#include <fmt/format.h>

#include "engine/core/parse_number.h"

namespace zembrel {

std::optional<Color> Color::Parse(std::string_view text) {
  if (!text.starts_with('#')) return std::nullopt;
  text.remove_prefix(1);
  if (text.size() != 3 && text.size() != 4 && text.size() != 6 && text.size() != 8) return std::nullopt;

  const std::size_t digits = text.size() < 6 ? 1 : 2;
  unsigned channels[4] = {255, 255, 255, 255};
  for (std::size_t i = 0; i < text.size() / digits; ++i) {
    const auto channel = ParseNumber<unsigned>(text.substr(i * digits, digits), 16);
    if (!channel) return std::nullopt;
    channels[i] = digits == 1 ? *channel * 0x11 : *channel;
  }
  return FromBytes(channels[0], channels[1], channels[2], channels[3]);
}

std::string Color::ToHex() const {
  const auto byte = [](float channel) { return RoundToInt(Clamp01(channel) * 255); };
  return fmt::format("#{:02x}{:02x}{:02x}", byte(r), byte(g), byte(b));
}

}  // namespace zembrel
