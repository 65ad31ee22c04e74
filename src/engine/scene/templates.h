#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace zembrel {

// The XML templates of this run, by name (`Shared<Templates>()`). docs/templates.md describes the format. Each is built
// once, on first use, and then copied. A fault in one is a `DataError` that names the file and line.
//
// Templates, styles and constants belong to the scope that their files were added in (names.h): a module's or
// bundle's are "droviq.HomePanel", the host's are bare. A name is looked up from a scope, or given in full.
class Templates {
 public:
  Templates();
  ~Templates();

  // Every .xml file below the folder, named by its file name without the ending. Added in the host's scope, a
  // folder below it that holds a `scope.txt` gives its files the scope that the text names (a module's, "older").
  // Two of one name in one scope are an error that names both files.
  void AddFolder(const std::filesystem::path& folder, std::string_view scope = {});
  void AddText(const std::string& name, std::string xml, std::string_view scope = {});

  bool Has(std::string_view name, std::string_view scope = {}) const;
  // The full name that a lookup of `name` from `scope` finds.
  std::optional<std::string> Find(std::string_view name, std::string_view scope = {}) const;
  // Full names.
  std::vector<std::string> Names() const;
  // The full name of the template whose file is `file` ("ui/PanelGame.xml"): of those with its file name, the one
  // whose path ends in more of its folders, and the first by name if that leaves more than one.
  std::optional<std::string> NameOfFile(const std::filesystem::path& file) const;
  // The tree that instances are copied from. It is never active. Throws `KeyNotFound` for an unknown name.
  Ref<Object> Prototype(std::string_view name, std::string_view scope = {});
  // Destroys the prototypes built for a scope, as a game does that leaves; they are built again on their next use.
  // Instances keep what they are.
  void ForgetPrototypes(std::string_view scope);

 private:
  friend class TemplateBuilder;
  struct Library;

  std::unique_ptr<Library> library;
};

// A new instance of the template, as the last child of `parent` or as a root; the name is looked up from `scope`.
Ref<Object> Instantiate(std::string_view templateName, Ref<Object> parent = {}, std::string_view scope = {});

}  // namespace zembrel
