#pragma once

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/scene/component.h"

namespace zembrel {

// The XML templates of this run, by name (`Shared<Templates>()`). docs/templates.md describes the format. Each is built
// once, on first use, and then copied. A fault in one is a `DataError` that names the file and line.
class Templates {
 public:
  Templates();
  ~Templates();

  // Every .xml file below the folder, named by its file name without the ending.
  void AddFolder(const std::filesystem::path& folder);
  void AddText(const std::string& name, std::string xml);

  bool Has(std::string_view name) const;
  std::vector<std::string> Names() const;
  // The tree that instances are copied from. It is never active. Throws `KeyNotFound` for an unknown name.
  Ref<Object> Prototype(std::string_view name);

 private:
  friend class TemplateBuilder;
  struct Library;

  std::unique_ptr<Library> library;
};

// A new instance of the template, as the last child of `parent` or as a root.
Ref<Object> Instantiate(std::string_view templateName, Ref<Object> parent = {});

}  // namespace zembrel
