#pragma once

#include <string>
#include <string_view>

#include "engine/core/math.h"

// Short texts for numbers on screen, identifier case, and colours from hexadecimal text.
namespace zembrel::frame {

// 0.999 is "99%": the percentage is cut toward zero, never rounded. A "+" goes before a positive value with
// `positiveAddSign`, and before 0 with `zeroAddSign`. Both texts stop at the ends of the 64-bit range, and take what
// is no number as 0.
std::string GetPercentByFloat(float num, bool positiveAddSign = false, bool zeroAddSign = false);
// Cut toward zero: "+3", "-3", or `zeroPrefix` followed by "0".
std::string GetSignedIntByFloat(float num, std::string_view zeroPrefix = "");
// "+3", "-3", and `zeroPrefix` alone for 0; fractions keep their digits ("+2.5").
std::string GetSignedIntByInt(float num, std::string_view zeroPrefix = "");

// "hello_world" becomes "helloWorld", or "HelloWorld" with `firstUpper`. Throws `InvalidArgument` for an empty part
// that would need its first letter raised (a doubled or trailing underscore).
std::string UnderscoreToCamelCase(std::string_view underscore, bool firstUpper);
// "myABCValue" becomes "my_a_b_c_value".
std::string CamelCaseToUnderscore(std::string_view camelCase);

// "FF8000" is orange; characters after the sixth are ignored, and the alpha is out of 255. Throws `InvalidArgument` for
// fewer than six hexadecimal digits at the start ("#" counts as a wrong digit).
Color HexToRGBAColor(std::string_view hexColor, int a = 255);

}  // namespace zembrel::frame
