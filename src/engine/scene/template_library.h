#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/scene/templates.h"

// The parsed files behind `Templates`. Private to the template loader.
namespace zembrel {

class TemplateFile {
 public:
  explicit TemplateFile(std::filesystem::path path) : path(std::move(path)) {}
  TemplateFile(std::filesystem::path path, std::string text) : path(std::move(path)), text(std::move(text)) {}

  // Reads and parses the file on first use.
  pugi::xml_node Root();
  // Frees the parsed form, which is many times larger than the text, and with it every node handed out.
  void Close() { document.reset(); }
  [[noreturn]] void Fail(pugi::xml_node where, const std::string& problem) const;

 private:
  [[noreturn]] void FailAt(std::ptrdiff_t offset, const std::string& problem) const;

  std::filesystem::path path;
  std::optional<std::string> text;
  std::unique_ptr<pugi::xml_document> document;
};

template <class V>
using ByName = std::map<std::string, V, std::less<>>;

struct Templates::Library {
  struct Style {
    TemplateFile* file;
    pugi::xml_node node;
  };

  void Add(const std::string& name, TemplateFile file);
  void ReadNewStyleFiles();

  ByName<TemplateFile> files;
  ByName<TemplateFile> styleFiles;
  std::vector<TemplateFile*> unreadStyleFiles;
  ByName<std::string> constants;
  ByName<Style> styles;
  ByName<Ref<Object>> prototypes;
  std::vector<std::string> expanding;  // the templates being built, outermost first
};

}  // namespace zembrel
