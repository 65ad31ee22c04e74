/*
 * Turns numbers into signed display texts, converts identifiers between underscores and camel
 * case, and reads colours from hexadecimal digits. The functions share no state and can be called
 * in any order. Input that cannot be converted throws instead of giving a partial result.
 */
#include "frame/number_texts.h"

#include <cctype>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/core/int_range.h"

namespace zembrel::frame {

std::string GetPercentByFloat(float num, bool positiveAddSign, bool zeroAddSign) {
  // The sign is chosen from the cut number, not from `num`: 0.004 and -0.004 both become 0, so
  // they follow `zeroAddSign` and show no minus.
  const std::int64_t percent = TruncateToInt64(num * 100.0f);
  const bool plus = (percent >= 1 && positiveAddSign) || (percent == 0 && zeroAddSign);
  return fmt::format("{}{}%", plus ? "+" : "", percent);
}

std::string GetSignedIntByFloat(float num, std::string_view zeroPrefix) {
  const std::int64_t whole = TruncateToInt64(num);
  if (whole >= 1) return fmt::format("+{}", whole);
  if (whole == 0) return fmt::format("{}0", zeroPrefix);
  return fmt::format("{}", whole);
}

std::string GetSignedIntByInt(float num, std::string_view zeroPrefix) {
  if (num > 0) return fmt::format("+{}", num);
  if (num < 0) return fmt::format("{}", num);
  // Reached for 0 and also for a value that is no number, since both comparisons are false for it.
  return std::string(zeroPrefix);
}

std::string UnderscoreToCamelCase(std::string_view underscore, bool firstUpper) {
  std::string result;
  std::size_t start = 0;
  for (int index = 0;; ++index) {
    const std::size_t end = underscore.find('_', start);
    std::string part(underscore.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    // The first part is lowered as a whole, while later ones change only their first letter:
    // "HELLO_wORLD" gives "helloWORLD". An empty first part passes here, so "_abc" gives "Abc".
    if (index == 0 && !firstUpper) {
      for (char& c : part) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    } else {
      if (part.empty())
        throw InvalidArgument("\"" + std::string(underscore) + "\" has an empty part between underscores");
      part[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(part[0])));
    }
    result += part;
    if (end == std::string_view::npos) return result;
    start = end + 1;
  }
}

std::string CamelCaseToUnderscore(std::string_view camelCase) {
  std::string result;
  for (std::size_t i = 0; i < camelCase.size(); ++i) {
    const char c = camelCase[i];
    // A capital at the very start gets no underscore: "MyValue" gives "my_value".
    if (i > 0 && c >= 'A' && c <= 'Z') result += '_';
    result += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  return result;
}

Color HexToRGBAColor(std::string_view hexColor, int a) {
  const auto pair = [&](std::size_t at) {
    int value = 0;
    for (std::size_t i = at; i < at + 2; ++i) {
      // Past the end a zero character stands in, which is no hexadecimal digit, so a short text
      // throws instead of being read beyond its end.
      const char c = i < hexColor.size() ? hexColor[i] : '\0';
      if (!std::isxdigit(static_cast<unsigned char>(c))) {
        throw InvalidArgument("\"" + std::string(hexColor) + "\" does not start with six hexadecimal digits");
      }
      // "80" gives 8 * 16 + 0 = 128, which is returned as 128 / 255, about 0.5.
      value = value * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
    }
    return static_cast<float>(value) / 255.0f;
  };
  return {pair(0), pair(2), pair(4), static_cast<float>(a) / 255.0f};
}

}  // namespace zembrel::frame
