#pragma once

#include "files.h"

namespace zembrel::bake {

// Merges the text tables of a folder into one flat dictionary for each language. Where a translation is missing, the
// English text stands in; of two tables with one key, the first by name holds. The asset tests report both. A bundle's
// dictionaries carry its name as a scope ("lang/<scope>.localization_DE.json"), so that they sit beside the host's
// while it is mounted instead of hiding them.
BakedFiles BakeDictionaries(const fs::path& folder, const fs::path& languageList, const std::string& scope = {});

// Turns chains of font families into chains of installed files, so that the game starts without a font scan.
std::string BakeFontChains(const fs::path& file);

}  // namespace zembrel::bake
