#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/math.h"

namespace zembrel {

struct SpanStyle {
  std::optional<Color> color;
  float scale = 1;  // of the label's size
  bool bold = false;
  bool italic = false;
  bool underline = false;
  std::string sprite;  // set on the one character that stands for an inline picture
};

// A text without its tags. `styleAt` holds an index into `styles` for each unit of `text`.
struct StyledText {
  std::u16string text;
  std::vector<int> styleAt;
  std::vector<SpanStyle> styles{{}};
};

StyledText PlainText(std::string_view text);

// Understands <b>, <i>, <u>, <color=#rrggbb[aa]> or a colour's name, <size=40>, <size=120%>, <size=+8>, <link=id> and
// <noparse> with their end tags, <br> and <sprite name="coin">. Anything else is text. `fontSize` is the label's own.
StyledText ParseMarkup(std::string_view text, float fontSize);

// Makes what a player typed safe to put inside a text with markup.
std::string EscapeMarkup(std::string_view text);

}  // namespace zembrel
