#include "engine/scene/template_builder.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

#include "engine/core/finally.h"
#include "engine/scene/object_attributes.h"
#include "engine/scene/world.h"

namespace zembrel {
namespace {

constexpr std::string_view kTemplatePrefix = "template:";
// The tag of a component whose class is given by an attribute, and so can be a parameter.
constexpr std::string_view kChosenComponent = "Component";
constexpr int kDeepestStyle = 16;
// Of one element, with all that they include: styles that each include the next several times would otherwise apply
// more styles than the deepest chain allows times over. The game's elements name two at most, each including one.
constexpr int kMostStyles = 64;
// Far beyond what the game's templates use (some twenty objects deep, a few templates), and within what the stack holds
// while a tree is built: each file is shallow, but templates can use one another at their deepest.
constexpr int kDeepestObject = 256;
// Templates that each use the next several times multiply: a few hundred bytes would make millions of objects. The
// game's largest template makes fewer than a thousand.
constexpr int kMostObjects = 20000;
constexpr std::size_t kDeepestUse = 64;

const FieldInfo& RequireField(const TypeInfo& type, std::string_view name) {
  if (const FieldInfo* field = type.FindField(name)) return *field;
  throw InvalidArgument(fmt::format("{} has no such field", type.name));
}

// The name in "$name" or "${name}". `text` starts just behind the dollar sign, and is moved past the name.
std::string_view TakeVariableName(std::string_view& text) {
  const bool braced = text.starts_with('{');
  if (braced) text.remove_prefix(1);
  const auto end = std::ranges::find_if(text, [](unsigned char c) { return !std::isalnum(c) && c != '_'; });
  const std::string_view name(text.begin(), end);
  text.remove_prefix(name.size());
  if (braced && text.starts_with('}')) text.remove_prefix(1);
  return name;
}

}  // namespace

class TemplateBuilder::Source : public FieldSource {
 public:
  Source(TemplateBuilder& builder, Element element, Object& object, std::optional<std::string> attributeText)
      : builder(builder), element(element), object(object), isRecord(!attributeText) {
    if (isRecord) attributes = builder.ReadAttributes(element);
    text = isRecord ? Take(attributes, "class").value_or("") : *attributeText;
  }

  void LoadInto(const FieldInfo& field, void* self) const { field.load(field.locate(self), *this); }

  std::string_view Text() const override { return text; }

  std::vector<Object*> Resolve(std::string_view path) const override {
    if (!path.starts_with(kTemplatePrefix)) return ResolvePath(object, path);
    return {builder.templates.Prototype(path.substr(kTemplatePrefix.size()), Scope()).Get()};
  }

  std::string_view Scope() const override { return element.scope.file.Scope(); }

  void LoadRecord(const TypeInfo& type, void* record) const override {
    if (!isRecord) return;
    for (const Attribute& attribute : attributes) {
      At(element, attribute.name, [&] {
        Source(builder, element, object, attribute.value).LoadInto(RequireField(type, attribute.name), record);
      });
    }
    for (const pugi::xml_node node : element.node.children()) {
      const Element child{element.scope, node};
      At(child, node.name(),
         [&] { Source(builder, child, object, std::nullopt).LoadInto(RequireField(type, node.name()), record); });
    }
  }

 private:
  TemplateBuilder& builder;
  Element element;
  Object& object;
  bool isRecord;
  Attributes attributes;
  std::string text;
};

Ref<Object> TemplateBuilder::Build(const std::string& name) {
  const Ref<Object> root =
      Object::Create(std::string(SplitQualifiedName(name).name), World::Current().prototypes.get());
  try {
    Attributes none;
    Expand(name, *root, none);

    library.expanding.push_back(name);
    const Finally done([this] { library.expanding.pop_back(); });
    for (const auto& [element, component, field, text] : assignments) {
      At(element, field->name, [&] {
        Source(*this, element, component->GetObject(), text).LoadInto(*field, dynamic_cast<void*>(component));
      });
    }
  } catch (...) {
    root->DestroyNow();
    throw;
  }
  return root;
}

// Makes `object` an instance of the template, using up those arguments that are its parameters. Answers its slot.
Object& TemplateBuilder::Expand(const std::string& name, Object& object, Attributes& arguments) {
  if (std::ranges::count(library.expanding, name) > 0) throw InvalidArgument(fmt::format("{} contains itself", name));
  if (library.expanding.size() == kDeepestUse) {
    throw InvalidArgument(fmt::format("{} is used within {} other templates, one in the next", name, kDeepestUse));
  }
  library.expanding.push_back(name);
  const Finally done([this] { library.expanding.pop_back(); });

  Scope& scope = scopes.emplace_back(library.files.at(name), name);
  const pugi::xml_node root = scope.file.Root();
  for (const pugi::xml_node node : root.children("Param")) {
    At({scope, node}, "Param", [&] {
      const std::string parameter = node.attribute("name").value();
      auto value = Take(arguments, parameter);
      if (!value && node.attribute("default")) value = Substitute(scope, node.attribute("default").value());
      scope.parameters[parameter] = std::move(value);
    });
  }
  Object& inheritedSlot = FillObject({scope, root}, object);
  return scope.slot ? *scope.slot : inheritedSlot;
}

// Answers the object that took the element's children.
Object& TemplateBuilder::FillObject(Element element, Object& object) {
  const std::string tag = element.node.name();
  if (depth == kDeepestObject) {
    element.scope.file.Fail(
        element.node,
        fmt::format("{}: objects nest deeper than {} here, with the templates they use", tag, kDeepestObject));
  }
  ++depth;
  const Finally left([this] { --depth; });
  Attributes attributes = ReadAttributes(element);
  const std::string name = Take(attributes, "name").value_or(object.Name());
  Object* slot = &object;
  At(element, tag, [&] {
    if (const auto templateName = TemplateOfTag(element, tag)) {
      slot = &Expand(*templateName, object, attributes);
    } else if (tag != "Object") {
      Give(element, ComponentFor(element, object));
    }
  });
  object.SetName(name);
  Configure(element, std::move(attributes), object, *slot);
  return *slot;
}

void TemplateBuilder::Configure(Element element, Attributes attributes, Object& object, Object& slot) {
  if (Take(attributes, "slot") == "true") element.scope.slot = &slot;
  for (const auto& [name, apply] : ObjectAttributes()) {
    if (const auto text = Take(attributes, name)) At(element, name, [&] { apply(object, *text); });
  }
  for (const pugi::xml_node node : element.node.children()) AddChild({element.scope, node}, object, slot);
  for (const Attribute& attribute : attributes) {
    const auto takes = [&](const auto& component) { return Assign(element, *component, attribute); };
    if (std::ranges::any_of(object.ComponentSpan(), takes)) continue;
    element.scope.file.Fail(
        element.node, fmt::format("{}: no parameter or field of '{}' has this name", attribute.name, object.Name()));
  }
}

void TemplateBuilder::AddChild(Element element, Object& object, Object& slot) {
  const std::string_view tag = element.node.name();
  if (tag == "Param" && element.node.parent() == element.scope.file.Root()) return;
  At(element, tag, [&] {
    if (tag == "Edit") {
      Attributes attributes = ReadAttributes(element);
      const std::string path = Take(attributes, "path").value_or("");
      Object* target = FindByTail(object, path);
      if (!target) throw InvalidArgument(fmt::format("there is no object '{}'", path));
      if (const auto name = Take(attributes, "name")) target->SetName(*name);
      Configure(element, std::move(attributes), *target, *target);
    } else if (element.node.attribute("name")) {
      if (++objects > kMostObjects) {
        throw InvalidArgument(fmt::format("more than {} objects, with the templates they use", kMostObjects));
      }
      FillObject(element, *Object::Create("", slot));
    } else {
      Component& component = ComponentFor(element, object);
      Give(element, component);
      ConfigureComponent(element, component);
    }
  });
}

// A file may change once what a template that it uses gave, but a second element of the file that names one
// component, on one object or through an `Edit`, would be merged into the first without a word, and hide a mistake.
void TemplateBuilder::Give(Element element, Component& component) {
  Given& given = element.scope.given;
  if (const auto first = std::ranges::find(given, &component, &GivenComponent::component); first != given.end()) {
    throw InvalidArgument(fmt::format("'{}' has this component already, from line {}", component.GetObject().Name(),
                                      element.scope.file.Line(first->node)));
  }
  given.push_back({&component, element.node});
}

// From the file's own scope to the host's, the first scope that has a template or a component class of the tag's name
// decides, and in it a template wins. A template's root may name the component of its own name.
std::optional<std::string> TemplateBuilder::TemplateOfTag(Element element, std::string_view tag) const {
  std::optional<std::string> found;
  LookUpInScope(element.scope.file.Scope(), tag, [&](std::string_view fullName) {
    if (fullName != element.scope.name && library.files.contains(fullName)) {
      found = std::string(fullName);
      return true;
    }
    return FindClass(typeid(Component), fullName) != nullptr;
  });
  return found;
}

Component& TemplateBuilder::ComponentFor(Element element, Object& object) {
  std::string className = element.node.name();
  if (className == kChosenComponent)
    className = Substitute(element.scope, element.node.attribute("class").value()).value_or("");
  const RegisteredClass* chosen = FindClass(typeid(Component), className, element.scope.file.Scope());
  if (!chosen) {
    throw InvalidArgument(templates.Has(element.node.name(), element.scope.file.Scope()) &&
                                  !element.node.attribute("name")
                              ? "no such component; an instance of a template needs a name"
                              : "no such component or template");
  }
  for (const auto& component : object.ComponentSpan()) {
    if (&component->Type() == &chosen->type()) return *component;
  }
  return object.Attach(chosen->type(), chosen->make);
}

void TemplateBuilder::ConfigureComponent(Element element, Component& component) {
  Attributes attributes = ReadAttributes(element);
  if (element.node.name() == kChosenComponent) Take(attributes, "class");
  for (const Attribute& attribute : attributes) {
    At(element, attribute.name, [&] {
      if (attribute.name != "enabled") RequireField(component.Type(), attribute.name);
      Assign(element, component, attribute);
    });
  }
  for (const pugi::xml_node node : element.node.children()) {
    const Element child{element.scope, node};
    At(child, node.name(),
       [&] { assignments.push_back({child, &component, &RequireField(component.Type(), node.name())}); });
  }
}

// False if the component has no such field.
bool TemplateBuilder::Assign(Element element, Component& component, const Attribute& attribute) {
  if (attribute.name == "enabled") {
    component.SetEnabled(IndexOfName(attribute.value, "false true") == 1);
    return true;
  }
  const FieldInfo* field = component.Type().FindField(attribute.name);
  if (!field) return false;
  // A value that an instance overrides is never loaded, so it need not make sense there.
  assignments.remove_if([&](const Assignment& other) { return other.component == &component && other.field == field; });
  assignments.push_back({element, &component, field, attribute.value});
  return true;
}

TemplateBuilder::Attributes TemplateBuilder::ReadAttributes(Element element) {
  Attributes attributes;
  int styles = 0;
  At(element, element.node.name(),
     [&] { ReadAttributes(element, element.node, element.scope.file.Scope(), 0, styles, attributes); });
  return attributes;
}

// `nameScope` is that of the file that `from` stands in: a style of the host's names the host's styles and constants.
void TemplateBuilder::ReadAttributes(Element element, pugi::xml_node from, std::string_view nameScope, int styleDepth,
                                     int& styles, Attributes& attributes) {
  const std::string styleNames = Substitute(element.scope, from.attribute("style").value(), nameScope).value_or("");
  for (const std::string_view name : SplitWords(styleNames)) {
    const auto fullName = Templates::Library::Find(library.styles, nameScope, name);
    if (!fullName) throw InvalidArgument(fmt::format("there is no style '{}'", name));
    if (styleDepth == kDeepestStyle) throw InvalidArgument(fmt::format("the style '{}' includes itself", name));
    if (++styles > kMostStyles) {
      throw InvalidArgument(fmt::format("more than {} styles, with those that they include, apply here", kMostStyles));
    }
    const Templates::Library::Style& style = library.styles.find(*fullName)->second;
    ReadAttributes(element, style.node, style.file->Scope(), styleDepth + 1, styles, attributes);
  }
  for (const pugi::xml_attribute attribute : from.attributes()) {
    const std::string_view name = attribute.name();
    if (name == "style" || (name == "name" && styleDepth > 0)) continue;
    if (auto value = Substitute(element.scope, attribute.value(), nameScope)) {
      Take(attributes, name);
      attributes.push_back({std::string(name), std::move(*value)});
    }
  }
}

// Nothing if the text uses a parameter that has no value.
std::optional<std::string> TemplateBuilder::Substitute(const Scope& scope, std::string_view text,
                                                       std::optional<std::string_view> nameScope) const {
  std::string result;
  for (auto dollar = text.find('$'); dollar != std::string_view::npos; dollar = text.find('$')) {
    result += text.substr(0, dollar);
    text.remove_prefix(dollar + 1);
    if (text.starts_with('$')) {
      result += '$';
      text.remove_prefix(1);
      continue;
    }
    const std::string_view name = TakeVariableName(text);
    if (const auto parameter = scope.parameters.find(name); parameter != scope.parameters.end()) {
      if (!parameter->second) return std::nullopt;
      result += *parameter->second;
    } else if (const auto constant =
                   Templates::Library::Find(library.constants, nameScope.value_or(scope.file.Scope()), name)) {
      result += library.constants.find(*constant)->second.value;
    } else {
      throw InvalidArgument(fmt::format("there is no parameter or constant '${}'", name));
    }
  }
  return result += text;
}

std::optional<std::string> TemplateBuilder::Take(Attributes& attributes, std::string_view name) {
  const auto found = std::ranges::find(attributes, name, &Attribute::name);
  if (found == attributes.end()) return std::nullopt;
  std::string value = std::move(found->value);
  attributes.erase(found);
  return value;
}

void TemplateBuilder::At(Element element, std::string_view subject, const std::function<void()>& action) {
  try {
    action();
  } catch (const DataError&) {
    throw;
  } catch (const std::exception& error) {
    element.scope.file.Fail(element.node, fmt::format("{}: {}", subject, error.what()));
  }
}

}  // namespace zembrel
