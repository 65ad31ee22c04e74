#pragma once

#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

namespace zembrel {
class Object;
}

// Checks what the marked fields of templates name (engine/scene/field_markers.h): a panel name names a template that
// the panel factory makes, a text key is a key of its dictionary's English texts and of every other language in the
// game's list, and an asset GUID is a row of the asset name map. An empty field names nothing and passes.
namespace zembrel::drive {

// What the marked fields may name, read from the game's templates, texts and name map.
struct KnownReferences {
  static KnownReferences OfTheGame();

  std::set<std::string> panels;
  std::set<std::string> guids;
  // By dictionary ("" for the game's own, else a game's scope) and language code.
  std::map<std::string, std::map<std::string, nlohmann::ordered_json>> texts;
};

struct ReferenceCheck {
  // Each as "Template: Object/Path Component.field names the unknown text "value"".
  std::vector<std::string> problems;
  // How many marked values were looked up.
  int checked = 0;
  // Templates that could not be built here, such as those of a game whose assets are not loaded, as "Name: why".
  std::vector<std::string> unbuilt;
};

// The fields of every component under `root`, an instance of the template `templateName`.
ReferenceCheck CheckReferences(const KnownReferences& known, const std::string& templateName, Object& root);
// Every template that the game knows, each instantiated under an inactive shelf.
ReferenceCheck CheckShippedReferences(const KnownReferences& known);

}  // namespace zembrel::drive
