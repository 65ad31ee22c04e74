#pragma once

#include <optional>
#include <string_view>

#include "boot/utils/aot_const.h"

namespace zembrel::boot {

// The boot constants that an update brings, as one JSON object at `AotConstConfigLoadPath` of the update bundle, read
// over the record that `constants` gives: a member that the text lacks keeps that value. None when the text is not
// such an object; none, with an error in the log, when the bundle does not hold it.
std::optional<AotConstClass> GetAotConstFromAB(const AotConstClass& constants = {});

// Whether the update bundle on the device holds a copy of the constants.
bool UpdateHoldsAotConst(const AotConstClass& constants);

// The record read from a JSON object over `base`; none for any other text, or for a member that is not a text.
std::optional<AotConstClass> AotConstFromJson(std::string_view text, AotConstClass base);

}  // namespace zembrel::boot
