#pragma once

#include "engine/scene/names.h"

// The city tile-matching game. Its classes and templates are named "pavlune.<Name>".
namespace zembrel::pavlune {
ZEMBREL_NAME_SCOPE("pavlune");
}  // namespace zembrel::pavlune
