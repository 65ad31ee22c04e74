#pragma once

#include <deque>
#include <list>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/template_library.h"

namespace zembrel {

// Builds one template's prototype: first the whole tree, then the fields, so that references can point anywhere in it.
class TemplateBuilder {
 public:
  explicit TemplateBuilder(Templates& templates) : templates(templates), library(*templates.library) {}

  Ref<Object> Build(const std::string& name);

 private:
  // A component that an element names, by its tag or by a child element, and where it does.
  struct GivenComponent {
    Component* component;
    pugi::xml_node node;
  };
  using Given = std::vector<GivenComponent>;

  // One use of one file.
  struct Scope {
    TemplateFile& file;
    std::string name;  // in full
    ByName<std::optional<std::string>> parameters;
    Object* slot = nullptr;
    Given given;  // by the file's elements so far
  };

  struct Element {
    Scope& scope;
    pugi::xml_node node;
  };

  struct Attribute {
    std::string name;
    std::string value;
  };
  using Attributes = std::vector<Attribute>;

  // An attribute's text, or without one the element itself as a record.
  struct Assignment {
    Element element;
    Component* component;
    const FieldInfo* field;
    std::optional<std::string> text;
  };

  class Source;

  Object& Expand(const std::string& name, Object& object, Attributes& arguments);
  Object& FillObject(Element element, Object& object);
  void Configure(Element element, Attributes attributes, Object& object, Object& slot);
  void AddChild(Element element, Object& object, Object& slot);
  // Refuses a component that the element's file has named already.
  void Give(Element element, Component& component);
  std::optional<std::string> TemplateOfTag(Element element, std::string_view tag) const;
  Component& ComponentFor(Element element, Object& object);
  void ConfigureComponent(Element element, Component& component);
  bool Assign(Element element, Component& component, const Attribute& attribute);

  Attributes ReadAttributes(Element element);
  // `styles` counts those applied to the element so far.
  void ReadAttributes(Element element, pugi::xml_node from, std::string_view nameScope, int styleDepth, int& styles,
                      Attributes& attributes);
  // Constants are looked up from `nameScope`, or else from the scope of the file in use.
  std::optional<std::string> Substitute(const Scope& scope, std::string_view text,
                                        std::optional<std::string_view> nameScope = {}) const;

  static std::optional<std::string> Take(Attributes& attributes, std::string_view name);
  // Runs `action`, and gives any error of it this element's file and line.
  static void At(Element element, std::string_view subject, const std::function<void()>& action);

  Templates& templates;
  Templates::Library& library;
  std::deque<Scope> scopes;
  std::list<Assignment> assignments;
  int depth = 0;    // of the element being filled, each template that it uses counting once more
  int objects = 1;  // made so far, the root among them
};

}  // namespace zembrel
