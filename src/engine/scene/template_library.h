#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "engine/scene/names.h"
#include "engine/scene/templates.h"

// The parsed files behind `Templates`. Private to the template loader.
namespace zembrel {

class TemplateFile {
 public:
  // Far deeper than any template needs; building one nested so deeply would run out of stack.
  static constexpr int kDeepestElement = 64;

  TemplateFile(std::filesystem::path path, std::string scope) : path(std::move(path)), scope(std::move(scope)) {}
  TemplateFile(std::filesystem::path path, std::string scope, std::string text)
      : path(std::move(path)), scope(std::move(scope)), text(std::move(text)) {}

  // Reads and parses the file on first use.
  pugi::xml_node Root();
  // Frees the parsed form, which is many times larger than the text, and with it every node handed out.
  void Close() { document.reset(); }
  [[noreturn]] void Fail(pugi::xml_node where, const std::string& problem) const;
  // "path:line", for an error that must name two places.
  std::string Where(pugi::xml_node node) const;
  int Line(pugi::xml_node node) const { return LineAt(node.offset_debug()); }
  const std::filesystem::path& Path() const { return path; }
  // The scope of the names it defines, and where the names it uses are looked for first.
  const std::string& Scope() const { return scope; }

 private:
  [[noreturn]] void FailAt(std::ptrdiff_t offset, const std::string& problem) const;
  void RequireShallow(pugi::xml_node top) const;
  int LineAt(std::ptrdiff_t offset) const;

  std::filesystem::path path;
  std::string scope;
  std::optional<std::string> text;
  std::unique_ptr<pugi::xml_document> document;
};

template <class V>
using ByName = std::map<std::string, V, std::less<>>;

// Every map is by full name (names.h).
struct Templates::Library {
  struct Style {
    TemplateFile* file;
    pugi::xml_node node;
  };
  struct Constant {
    std::string value;
    TemplateFile* file;
    pugi::xml_node node;
  };

  void Add(const std::string& name, TemplateFile file);
  void ReadNewStyleFiles();
  // The full name that a lookup from `scope` finds in `names`, or nothing.
  template <class V>
  static std::optional<std::string> Find(const ByName<V>& names, std::string_view scope, std::string_view name) {
    return LookUpInScope(scope, name, [&](std::string_view full) -> std::optional<std::string> {
      if (names.contains(full)) return std::string(full);
      return std::nullopt;
    });
  }

  ByName<TemplateFile> files;
  ByName<TemplateFile> styleFiles;
  std::vector<TemplateFile*> unreadStyleFiles;
  ByName<Constant> constants;
  ByName<Style> styles;
  ByName<Ref<Object>> prototypes;
  std::vector<std::string> expanding;  // the templates being built, outermost first
};

}  // namespace zembrel
