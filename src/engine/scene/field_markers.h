#pragma once

#include <string>
#include <variant>

namespace zembrel {

// Markers on a field for the tools that check and edit templates: they say what its text names. The game never reads
// them, and loading does not look at them.

// The name of a panel that the panel factory makes.
struct PanelNameAttribute {};

// A key of a text table: of `dictionaryName`, or where that is empty of the game's own; with
// `dictionaryFromOtherFields`, another field of the same object names the table. `textAreaHeight` is the height, in
// lines, of the box that an editor offers for the key's text.
struct LocalizationKeyAttribute {
  std::string dictionaryName;
  bool dictionaryFromOtherFields = false;
  int textAreaHeight = 0;
};

// The GUID of an asset, which an editor shows as the asset's path in the asset name map.
struct AssetGuidToPathAttribute {};

using FieldMarker =
    std::variant<std::monostate, PanelNameAttribute, LocalizationKeyAttribute, AssetGuidToPathAttribute>;

}  // namespace zembrel
