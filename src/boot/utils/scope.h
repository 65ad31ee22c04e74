#pragma once

#include "engine/scene/names.h"

// The boot road and its utilities: their classes and templates (`assets/templates/boot/`) are named `boot.<Name>`.
namespace zembrel::boot {
ZEMBREL_NAME_SCOPE("boot");
}  // namespace zembrel::boot
