/*
 * Gathers what marked fields may name, then builds the templates one by one and looks up each
 * marked text in them. KnownReferences::OfTheGame reads the panels, texts and GUIDs once, and
 * CheckShippedReferences hands them to CheckReferences for each instance. There a
 * MarkedFieldChecker walks the components through their type info, and adds its counts and
 * problems to the ReferenceCheck it was given. Instances hang under a shelf that the function
 * which made it destroys at its end.
 */
#include "drive/references.h"

#include <fmt/format.h>

#include "engine/assets/assets.h"
#include "engine/scene/scene.h"
#include "engine/scene/templates.h"
#include "services/assets/asset_bundle_manager.h"
#include "ui/ui_panel.h"

namespace zembrel::drive {
namespace {

// The codes of the languages that a player can choose, from the game's own list of them.
std::vector<std::string> ChoosableLanguages() {
  const auto list = Shared<Assets>().ReadJson("data/languages.json");
  std::vector<std::string> codes;
  for (const auto& language : list.at("data")) {
    codes.push_back(language.at("key"));
  }
  return codes;
}

// Walks the loaded fields of one component after another, and looks up each marked text it meets.
class MarkedFieldChecker final : public FieldWalker {
 public:
  MarkedFieldChecker(const KnownReferences& known, const std::string& templateName, ReferenceCheck& check)
      : known(known), templateName(templateName), check(check) {}

  void Check(Component& component) {
    where = fmt::format("{} {}", component.GetObject().Path(), component.Type().name);
    // The cast to void* gives the address of the whole object, which can differ from that of its
    // Component base; fields are located from there.
    Walk(component.Type(), dynamic_cast<void*>(&component), "");
  }

  void Text(std::string_view text) override {
    if (text.empty()) return;
    // The kind of the current marker picks the overload of Look; a text without a marker lands in
    // the monostate one and is not counted.
    std::visit([&](const auto& kind) { Look(kind, std::string(text)); }, marker);
  }

  // Runs while fieldPath still names the field that holds the record, so a field "key" of a record
  // in "rows" is reported as "rows.key".
  void Record(const TypeInfo& type, void* record) override { Walk(type, record, fieldPath + "."); }

 private:
  // A marker holds for the texts of its own field; the fields of a record inside it carry their own.
  void Walk(const TypeInfo& type, void* self, const std::string& prefix) {
    const FieldMarker outerMarker = marker;
    const std::string outerPath = fieldPath;
    for (const FieldInfo& field : type.fields) {
      // Of a name that a class redeclares, templates set its own field; the base's is left as it was made.
      if (!field.walk || type.FindField(field.name) != &field) continue;
      marker = field.marker;
      fieldPath = prefix + field.name;
      field.walk(field.locate(self), *this);
    }
    // Record comes back here for each record of a list. Were the path not put back, the second
    // record of "rows" would be reported as "rows.key.key".
    marker = outerMarker;
    fieldPath = outerPath;
  }

  void Look(std::monostate, const std::string&) {}
  void Look(const PanelNameAttribute&, const std::string& name) { Expect(known.panels.contains(name), "panel", name); }
  void Look(const AssetGuidToPathAttribute&, const std::string& guid) {
    Expect(known.guids.contains(guid), "asset GUID", guid);
  }
  void Look(const LocalizationKeyAttribute& attribute, const std::string& key) {
    const auto dictionary = known.texts.find(attribute.dictionaryName);
    // Fails without Expect, so a text whose dictionary is missing adds a problem but not to the
    // count of checked values.
    if (dictionary == known.texts.end()) {
      return Fail(fmt::format("names the text \"{}\" of \"{}\", a dictionary that is not loaded", key,
                              attribute.dictionaryName));
    }
    // Stops at a key that English lacks, which gives one problem instead of one for each language.
    // The list of languages must hold "EN", as at() throws without it. However many languages lack
    // the key, it counts as checked once.
    if (!Expect(dictionary->second.at("EN").contains(key), "text", key)) return;
    for (const auto& [code, texts] : dictionary->second) {
      if (!texts.contains(key)) Fail(fmt::format("names the text \"{}\", which has no {} text", key, code));
    }
  }

  bool Expect(bool found, std::string_view what, const std::string& value) {
    ++check.checked;
    if (!found) Fail(fmt::format("names the unknown {} \"{}\"", what, value));
    return found;
  }
  void Fail(const std::string& what) {
    check.problems.push_back(fmt::format("{}: {}.{} {}", templateName, where, fieldPath, what));
  }

  // Held by reference, so all three must outlive the checker.
  const KnownReferences& known;
  const std::string& templateName;
  ReferenceCheck& check;
  std::string where;
  std::string fieldPath;
  FieldMarker marker;
};

// The map's rows, read as a tool reads any record.
std::vector<std::string> GuidsOf(services::AssetNameMapSO& map) {
  struct Rows final : FieldWalker {
    void Text(std::string_view) override {}
    void Record(const TypeInfo& type, void* row) override {
      // Nothing checks this cast: it relies on the row type having a std::string field called
      // "guid", so a change to that field must be followed here.
      guids.push_back(*static_cast<const std::string*>(type.FindField("guid")->locate(row)));
    }
    std::vector<std::string> guids;
  } rows;
  const FieldInfo* infos = map.Type().FindField("assetInfos");
  infos->walk(infos->locate(dynamic_cast<void*>(&map)), rows);
  return rows.guids;
}

// The caller owns the shelf's end and must call DestroyNow on it.
Ref<Object> Shelf() {
  const Ref<Object> shelf = Object::Create("Shelf");
  shelf->SetActive(false);
  return shelf;
}

}  // namespace

KnownReferences KnownReferences::OfTheGame() {
  KnownReferences known;
  auto& templates = Shared<Templates>();
  for (const std::string& name : templates.Names()) {
    // Each template has its own try, so one that throws is left out of the panels and the rest are
    // still read.
    try {
      if (templates.Prototype(name)->Get<ui::UIPanel>()) known.panels.insert(name);
    } catch (const std::exception&) {
      // Not a panel that can be made here; CheckShippedReferences names it.
    }
  }
  // The game's dictionary, and each game's whose assets are mounted.
  std::set<std::string> dictionaries{""};
  for (const std::string& name : templates.Names()) {
    // The scope is what stands before the first dot: "abc.Menu" adds "abc", whose English file
    // would be "lang/abc.localization_EN.json".
    if (const std::size_t dot = name.find('.'); dot != std::string::npos) dictionaries.insert(name.substr(0, dot));
  }
  const std::vector<std::string> languages = ChoosableLanguages();
  for (const std::string& dictionary : dictionaries) {
    const std::string prefix = dictionary.empty() ? "" : dictionary + ".";
    // A scope without an English file gets no entry in texts, and Look then reports its keys as
    // naming a dictionary that is not loaded.
    if (!Shared<Assets>().Has(fmt::format("lang/{}localization_EN.json", prefix))) continue;
    for (const std::string& code : languages) {
      known.texts[dictionary][code] =
          Shared<Assets>().ReadJson(fmt::format("lang/{}localization_{}.json", prefix, code));
    }
  }
  const Ref<Object> shelf = Shelf();
  for (const Ref<services::AssetNameMapSO>& map :
       Instantiate("AssetNameMap", shelf)->GetAllInChildren<services::AssetNameMapSO>(Inactive::Include)) {
    // A GUID that stands in several rows or maps is kept once, since guids is a set.
    for (std::string& guid : GuidsOf(*map)) known.guids.insert(std::move(guid));
  }
  shelf->DestroyNow();
  return known;
}

ReferenceCheck CheckReferences(const KnownReferences& known, const std::string& templateName, Object& root) {
  ReferenceCheck check;
  MarkedFieldChecker checker(known, templateName, check);
  // The shelf above the instance is inactive, and templates may have inactive parts of their own,
  // so the search has to include inactive objects.
  for (const Ref<Component>& component : root.GetAllInChildren<Component>(Inactive::Include)) checker.Check(*component);
  return check;
}

ReferenceCheck CheckShippedReferences(const KnownReferences& known) {
  ReferenceCheck all;
  const Ref<Object> shelf = Shelf();
  for (const std::string& name : Shared<Templates>().Names()) {
    // Stays empty unless CheckReferences returns, so a template that throws before then is listed
    // in unbuilt and adds nothing to problems or checked.
    ReferenceCheck check;
    try {
      const Ref<Object> instance = Instantiate(name, shelf);
      check = CheckReferences(known, name, *instance);
      instance->DestroyNow();
    } catch (const std::exception& error) {
      all.unbuilt.push_back(fmt::format("{}: {}", name, error.what()));
    }
    all.problems.insert(all.problems.end(), check.problems.begin(), check.problems.end());
    all.checked += check.checked;
  }
  shelf->DestroyNow();
  return all;
}

}  // namespace zembrel::drive
