#pragma once

#include "engine/scene/names.h"

// The older build: its classes and its templates (`assets/templates/older/`) are named `older.<Name>`.
namespace zembrel::older {
ZEMBREL_NAME_SCOPE("older");
}  // namespace zembrel::older
