// Feeds arbitrary text, in place of one of the baked templates, to the reader of XML templates that bundles carry (the
// city's levels, every game's panels). The other templates are those the build bakes, the host's and the bundles',
// in their scopes. A template is built into its prototype or refused with a DataError; anything else is a fault. A
// prototype that is built copies whole: the copy has the prototype's tree, with the same names and components, and a
// second build of the same text gives the same tree again. A styles file fed is read as a template of its scope that
// uses styles is built.
//
// Input: the scope ("pavlune", or nothing for the host's) on the first line, the template's name ("GoalCard",
// "kit.styles") on the second, then its text.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/assets/assets.h"
#include "engine/core/errors.h"
#include "engine/core/install.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/scene/component.h"
#include "engine/scene/templates.h"
#include "engine/scene/world.h"
#include "headless/headless_host.h"
#include "os/temp_folder.h"

namespace {

using namespace zembrel;
namespace fs = std::filesystem;

void Check(bool holds) {
  if (!holds) std::abort();
}

struct BakedTemplate {
  std::string scope;
  std::string name;
  std::string text;
};

std::string ReadFile(const fs::path& path) {
  const std::ifstream stream(path, std::ios::binary);
  return (std::ostringstream() << stream.rdbuf()).str();
}

// The .xml files below the folder in the scope, as `Templates::AddFolder` finds them.
void ReadFolder(const fs::path& folder, const std::string& scope, std::vector<BakedTemplate>& into) {
  for (auto entry = fs::recursive_directory_iterator(folder); entry != fs::recursive_directory_iterator(); ++entry) {
    if (scope.empty() && entry->is_directory() && fs::exists(entry->path() / "scope.txt")) {
      entry.disable_recursion_pending();
      std::string folderScope;
      std::ifstream(entry->path() / "scope.txt") >> folderScope;
      ReadFolder(entry->path(), folderScope, into);
    } else if (entry->path().extension() == ".xml") {
      into.push_back({scope, entry->path().stem().string(), ReadFile(entry->path())});
    }
  }
}

// The games' bundles, and a few of the city's level bundles, which differ only in their map: no template names another
// level's bundle, and the copies of every one of them would take most of each run.
constexpr const char* kBundles[] = {"droviq",           "pavlune", "spindrel", "pavlune_level_001", "pavlune_level_010",
                                    "pavlune_level_120"};

// Their sprites and sounds mounted, as the game mounts a bundle before it builds what the bundle holds.
std::vector<BakedTemplate> ReadBaked() {
  std::vector<BakedTemplate> baked;
  ReadFolder(AssetFolder() / "templates", "", baked);
  for (const char* bundle : kBundles) {
    Shared<Assets>().Mount(AssetFolder() / "bundles" / bundle);
    ReadFolder(AssetFolder() / "bundles" / bundle / "templates", bundle, baked);
  }
  return baked;
}

// The tree as names and component types, depth first, with each object's child count.
std::string Shape(const Object& object) {
  std::string shape = object.Name() + "{";
  for (const auto& component : object.ComponentSpan()) shape += component->Type().name + ",";
  shape += std::to_string(object.ChildCount()) + ":";
  for (const Ref<Object>& child : object.Children()) shape += Shape(*child);
  return shape + "}";
}

bool IsStyles(const BakedTemplate& file) { return file.name.ends_with(".styles"); }

// The template that shows the fed file: itself, or for a styles file one of its scope that uses styles.
std::string Shown(const std::vector<BakedTemplate>& baked, const BakedTemplate& fed) {
  if (!IsStyles(fed)) return fed.name;
  const auto uses = std::ranges::find_if(baked, [&](const BakedTemplate& other) {
    return other.scope == fed.scope && !IsStyles(other) && other.text.find("style=") != std::string::npos;
  });
  return uses == baked.end() ? fed.name : uses->name;
}

// The shape of the shown template's prototype as these templates build it, or nothing when it is refused.
std::optional<std::string> Build(const std::vector<BakedTemplate>& baked, const BakedTemplate& fed,
                                 const Ref<Object>& shelf) {
  Templates templates;
  bool replaced = false;
  for (const BakedTemplate& other : baked) {
    if (other.scope == fed.scope && other.name == fed.name) {
      replaced = true;
      templates.AddText(fed.name, fed.text, fed.scope);
    } else {
      templates.AddText(other.name, other.text, other.scope);
    }
  }
  // A name that, in full, is another's ("older.Title" beside the older scope's Title) is refused as a folder that
  // holds both is.
  try {
    if (!replaced) templates.AddText(fed.name, fed.text, fed.scope);
  } catch (const InvalidArgument&) {
    return std::nullopt;
  }
  std::optional<std::string> shape;
  Ref<Object> prototypes;
  try {
    const Ref<Object> prototype = templates.Prototype(Shown(baked, fed), fed.scope);
    Check(prototype && !prototype->IsActiveInHierarchy());
    prototypes = prototype->Parent();
    shape = Shape(*prototype);
    const Ref<Object> copy = prototype->Clone(shelf);
    Check(copy && Shape(*copy) == *shape);
    copy->DestroyNow();
  } catch (const DataError&) {
  } catch (const KeyNotFound&) {
    Check(IsStyles(fed));  // a scope of styles and no template
  }
  // The prototypes this build made, of the fed template and of those it used, go with it.
  if (prototypes) {
    for (const Ref<Object>& prototype : prototypes->Children()) prototype->DestroyNow();
  }
  return shape;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const char* bytes, size_t size) {
  static const os::TempFolder data;
  static headless::HeadlessHost host({.dataFolder = data.Path(), .seed = 1}, {});
  static const std::vector<BakedTemplate> baked = ReadBaked();
  static const Ref<Object> shelf = [] {
    SetLogLevel(LogLevel::Unhandled);
    const Ref<Object> inactive = Object::Create("Shelf");
    inactive->SetActive(false);
    // What the baked templates load on first use (sprites, fonts, sounds) stays loaded; loaded now, it is not taken
    // for memory that each input leaves behind.
    for (const BakedTemplate& each : baked) {
      if (!IsStyles(each)) Build(baked, each, inactive);
    }
    host.Frames(1);
    return inactive;
  }();

  const std::string_view input(bytes, size);
  const auto scopeEnd = input.find('\n');
  if (scopeEnd == std::string_view::npos) return 0;
  const auto nameEnd = input.find('\n', scopeEnd + 1);
  if (nameEnd == std::string_view::npos) return 0;
  const BakedTemplate fed{.scope = std::string(input.substr(0, scopeEnd)),
                          .name = std::string(input.substr(scopeEnd + 1, nameEnd - scopeEnd - 1)),
                          .text = std::string(input.substr(nameEnd + 1))};
  // Names that the library itself refuses, as it refuses them from a folder, are not a template's damage.
  try {
    Templates probe;
    probe.AddText(fed.name, "", fed.scope);
    if (!IsStyles(fed) && !probe.Has(fed.name, fed.scope)) return 0;
  } catch (const InvalidArgument&) {
    return 0;
  }
  const std::optional<std::string> first = Build(baked, fed, shelf);
  if (first) Check(Build(baked, fed, shelf) == first);
  // A frame frees what was destroyed.
  host.Frames(1);
  return 0;
}
