#pragma once

#include "engine/scene/names.h"

// The tower-drop game: its classes and its bundle's templates are named `spindrel.<Name>`.
namespace zembrel::spindrel {
ZEMBREL_NAME_SCOPE("spindrel");
}  // namespace zembrel::spindrel
