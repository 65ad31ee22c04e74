#include "engine/scene/templates.h"

#include <algorithm>
#include <fstream>
#include <sstream>

#include <fmt/format.h>

#include "engine/core/shared.h"
#include "engine/scene/template_builder.h"
#include "engine/scene/template_library.h"

namespace zembrel {

pugi::xml_node TemplateFile::Root() {
  if (document) return document->document_element();
  if (!text) {
    const std::ifstream stream(path, std::ios::binary);
    if (!stream) throw DataError(path.string(), 1, "the file cannot be read");
    text = (std::ostringstream() << stream.rdbuf()).str();
  }
  auto parsed = std::make_unique<pugi::xml_document>();
  const auto result = parsed->load_buffer(text->data(), text->size());
  if (!result) FailAt(result.offset, result.description());
  document = std::move(parsed);
  return document->document_element();
}

void TemplateFile::Fail(pugi::xml_node where, const std::string& problem) const {
  FailAt(where.offset_debug(), problem);
}

void TemplateFile::FailAt(std::ptrdiff_t offset, const std::string& problem) const {
  const auto before = std::string_view(*text).substr(0, std::max<std::ptrdiff_t>(offset, 0));
  throw DataError(path.string(), 1 + static_cast<int>(std::ranges::count(before, '\n')), problem);
}

void Templates::Library::Add(const std::string& name, TemplateFile file) {
  const bool isStyles = name.ends_with(".styles");
  const auto [entry, added] = (isStyles ? styleFiles : files).emplace(name, std::move(file));
  if (!added) throw InvalidArgument(fmt::format("Two template files are named {}.xml", name));
  if (isStyles) unreadStyleFiles.push_back(&entry->second);
}

void Templates::Library::ReadNewStyleFiles() {
  for (TemplateFile* file : std::exchange(unreadStyleFiles, {})) {
    for (const pugi::xml_node node : file->Root().children()) {
      const std::string_view kind = node.name();
      const std::string name = node.attribute("name").value();
      if ((kind != "Const" && kind != "Style") || name.empty()) file->Fail(node, "expected a named Const or Style");
      const bool added = kind == "Const" ? constants.emplace(name, node.attribute("value").value()).second
                                         : styles.emplace(name, Style{file, node}).second;
      if (!added) file->Fail(node, fmt::format("'{}' is defined twice", name));
    }
  }
}

Templates::Templates() : library(std::make_unique<Library>()) {}

Templates::~Templates() = default;

void Templates::AddFolder(const std::filesystem::path& folder) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
    if (entry.path().extension() == ".xml") library->Add(entry.path().stem(), TemplateFile(entry.path()));
  }
}

void Templates::AddText(const std::string& name, std::string xml) {
  library->Add(name, TemplateFile(name + ".xml", std::move(xml)));
}

bool Templates::Has(std::string_view name) const { return library->files.contains(name); }

std::vector<std::string> Templates::Names() const {
  std::vector<std::string> names;
  for (const auto& [name, file] : library->files) names.push_back(name);
  return names;
}

Ref<Object> Templates::Prototype(std::string_view name) {
  if (const auto built = library->prototypes.find(name); built != library->prototypes.end() && built->second) {
    return built->second;
  }
  if (!Has(name)) throw KeyNotFound(fmt::format("There is no template named '{}'", name));
  library->ReadNewStyleFiles();
  const Ref<Object> prototype = TemplateBuilder(*this).Build(std::string(name));
  if (library->expanding.empty()) {
    for (auto& [fileName, file] : library->files) file.Close();
  }
  return library->prototypes[std::string(name)] = prototype;
}

Ref<Object> Instantiate(std::string_view templateName, Ref<Object> parent) {
  return Shared<Templates>().Prototype(templateName)->Clone(parent);
}

}  // namespace zembrel
