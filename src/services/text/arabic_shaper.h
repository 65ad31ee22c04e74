#pragma once

#include <string>
#include <string_view>

namespace zembrel::services {

// How Latin digits are written in shaped text.
enum class NumCase { LATIN = 0, ARABIC = 1, PERSIAN = 2 };

namespace OrvikArabicInternals {

// Replaces each Arabic letter by the form it takes between its neighbours, and lam-alef by its ligature.
// The result stays in logical order. A U+0000 ends the text.
std::u16string Correct(std::u16string_view text, NumCase numFormat = NumCase::LATIN);

}  // namespace OrvikArabicInternals
}  // namespace zembrel::services
