/*
 * Splits a text with tags into UTF-16 text and a style for each unit. Parse eats the input from
 * the front: a tag that Apply accepts changes the open styles or adds a character, and the rest is
 * appended in the style that holds there. Colours and sizes nest on stacks, while bold, italic and
 * underline are single flags that the first end tag clears.
 */
#include "engine/render/text/markup.h"

#include <charconv>

#include "engine/core/unicode.h"

namespace zembrel {
namespace {

constexpr std::string_view kNoParseEnd = "</noparse>";
constexpr std::string_view kObjectCharacter = "\uFFFC";
constexpr float kMaxScale = 10;

constexpr std::pair<std::string_view, uint32_t> kColorNames[] = {
    {"black", 0x000000},  {"blue", 0x4a86ff}, {"green", 0x3fcf6a}, {"orange", 0xff8f2e},
    {"purple", 0xa85af5}, {"red", 0xf5455c},  {"white", 0xffffff}, {"yellow", 0xffd23f},
};

std::optional<Color> ParseColor(std::string_view value) {
  for (const auto& [name, rgb] : kColorNames) {
    if (name == value) return Color::FromRgb(rgb);
  }
  return Color::Parse(value);
}

std::optional<float> ParseScale(std::string_view value, float fontSize) {
  const bool relative = value.starts_with('+') || value.starts_with('-');
  // `from_chars` accepts a minus but no plus.
  if (value.starts_with('+')) value.remove_prefix(1);
  float number = 0;
  if (std::from_chars(value.begin(), value.end(), number).ec != std::errc{}) return std::nullopt;
  // At a font size of 40, "120%", "48" and "+8" all give 1.2, the last as 8 / 40 + 1. "-10" gives
  // 0.75.
  const float scale = value.ends_with('%') ? number / 100 : number / fontSize + (relative ? 1 : 0);
  // A scale of zero, below it or above the limit is refused, which leaves the tag standing as
  // text.
  return scale > 0 && scale <= kMaxScale ? std::optional(scale) : std::nullopt;
}

class Parser {
 public:
  explicit Parser(float fontSize) : fontSize(fontSize) {}

  StyledText Parse(std::string_view rest) {
    while (!rest.empty()) {
      const size_t close = rest.front() == '<' ? rest.find('>') : std::string_view::npos;
      // A "<" that is never closed gives an empty tag, which Apply refuses.
      const std::string_view tag = close == std::string_view::npos ? "" : rest.substr(1, close - 1);
      if (tag == "noparse") {
        // Without an end tag, all that remains is taken literally.
        const size_t end = std::min(rest.find(kNoParseEnd), rest.size());
        Append(rest.substr(close + 1, end - close - 1), Current());
        rest.remove_prefix(std::min(end + kNoParseEnd.size(), rest.size()));
      } else if (Apply(tag)) {
        rest.remove_prefix(close + 1);
      } else {
        // Searching from 1 steps over a "<" that began no tag, so each turn takes at least one
        // character. "a < b" is appended as "a " and then "< b".
        const std::string_view plain = rest.substr(0, rest.find('<', 1));
        Append(plain, Current());
        rest.remove_prefix(plain.size());
      }
    }
    return std::move(result);
  }

 private:
  // Answers whether the tag was understood. On false, Parse shows it as it was written.
  bool Apply(std::string_view tag) {
    const size_t equals = tag.find('=');
    const std::string name = ToLower(tag.substr(0, equals));
    std::string_view value = equals == std::string_view::npos ? "" : tag.substr(equals + 1);
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') value = value.substr(1, value.size() - 2);

    if (name == "b" || name == "/b") return Switch(bold, name);
    if (name == "i" || name == "/i") return Switch(italic, name);
    if (name == "u" || name == "/u") return Switch(underline, name);
    if (name == "color") return Push(colors, ParseColor(value));
    if (name == "/color") return Pop(colors);
    if (name == "size") return Push(scales, ParseScale(value, fontSize));
    if (name == "/size") return Pop(scales);
    if (name == "br") {
      Append("\n", Current());
      return true;
    }
    // The split at "=" leaves "sprite name" as the name in the long form.
    if ((name == "sprite name" || name == "sprite") && !value.empty()) {
      SpanStyle style = Current();
      // The sprite is set on a copy, so the text that follows does not inherit it.
      style.sprite = value;
      Append(kObjectCharacter, std::move(style));
      return true;
    }
    return name == "link" || name == "/link";
  }

  static bool Switch(bool& flag, std::string_view name) {
    flag = !name.starts_with('/');
    return true;
  }

  template <class T>
  static bool Push(std::vector<T>& stack, std::optional<T> value) {
    if (value) stack.push_back(*value);
    return value.has_value();
  }

  template <class T>
  static bool Pop(std::vector<T>& stack) {
    // An end tag with nothing open is swallowed without effect.
    if (!stack.empty()) stack.pop_back();
    return true;
  }

  SpanStyle Current() const {
    // The innermost value holds alone. Sizes do not multiply: 120% inside 50% is 120% of the
    // label's size.
    return {colors.empty() ? std::nullopt : std::optional(colors.back()),
            scales.empty() ? 1 : scales.back(),
            bold,
            italic,
            underline,
            {}};
  }

  void Append(std::string_view text, SpanStyle style) {
    result.text += ToUtf16(text);
    // The new units point at the style pushed on the next line. Since a StyledText starts with the
    // default style at 0, the first piece gets 1.
    result.styleAt.resize(result.text.size(), static_cast<int>(result.styles.size()));
    result.styles.push_back(std::move(style));
  }

  float fontSize;
  StyledText result;
  std::vector<Color> colors;
  std::vector<float> scales;
  bool bold = false;
  bool italic = false;
  bool underline = false;
};

}  // namespace

StyledText PlainText(std::string_view text) {
  StyledText styled;
  styled.text = ToUtf16(text);
  // Every unit gets index 0, the default style.
  styled.styleAt.resize(styled.text.size());
  return styled;
}

StyledText ParseMarkup(std::string_view text, float fontSize) { return Parser(fontSize).Parse(text); }

// Each "<" ends up alone between the noparse tags, where Parse takes it as text.
std::string EscapeMarkup(std::string_view text) { return ReplaceAll(text, "<", "<noparse><</noparse>"); }

}  // namespace zembrel
