#pragma once

#include <compare>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <vector>

#include "engine/async/ref.h"
#include "engine/scene/field_markers.h"

// What templates and copies know of a class. Classes fill it in through fields.h; game code does not need this header.
namespace zembrel {

class Object;
struct TypeInfo;

// One value in a template: an attribute, or a child element for a record.
class FieldSource {
 public:
  virtual ~FieldSource() = default;

  virtual std::string_view Text() const = 0;
  // The objects that a path names. Throws if there are none.
  virtual std::vector<Object*> Resolve(std::string_view path) const = 0;
  // Loads the element's attributes and children into a record.
  virtual void LoadRecord(const TypeInfo& type, void* record) const = 0;
  // The scope of the file that the value stands in, where class names are looked up first.
  virtual std::string_view Scope() const = 0;
  // A list's items, each read as one value, where the source keeps them apart; null where a list is read out of
  // `Text()`, split at its commas or else its spaces.
  virtual const std::vector<std::string>* Items() const { return nullptr; }
};

// Maps each object and component of a tree to its twin in a copy.
class Remap {
 public:
  virtual ~Remap() = default;
  // What lies outside the tree maps to itself.
  virtual Mortal* operator()(Mortal* original) const = 0;
};

// What a tool is shown of a loaded field by `FieldInfo::walk`: the texts it holds (a string's, a reference's GUID, each
// of a list's) and the records inside it (its own, a list's, a class chosen by name).
class FieldWalker {
 public:
  virtual ~FieldWalker() = default;
  virtual void Text(std::string_view text) = 0;
  virtual void Record(const TypeInfo& type, void* record) = 0;
};

// `self` is always the address of the whole object of the described class.
struct FieldInfo {
  std::string name;
  std::function<void*(void* self)> locate;
  void (*load)(void* field, const FieldSource& source);
  void (*copy)(const void* from, void* to, const Remap& remap);
  void (*walk)(void* field, FieldWalker& walker) = nullptr;
  FieldMarker marker;
};

// Marks a method as one that a developer's inspector offers as a button, under `Name`. The game never reads it; a
// tool or a test scene makes its controls from it.
class InspectorButtonAttribute {
 public:
  explicit InspectorButtonAttribute(std::string name) : name(std::move(name)) {}
  const std::string& Name() const { return name; }
  void SetName(std::string value) { name = std::move(value); }

 private:
  std::string name;
};

struct MethodInfo {
  std::string name;
  std::function<void(void* self)> call;
  std::optional<InspectorButtonAttribute> button;
};

struct TypeInfo {
  const FieldInfo* FindField(std::string_view fieldName) const;
  const MethodInfo* FindMethod(std::string_view methodName) const;
  // Takes over a base class's fields and methods.
  void Inherit(const TypeInfo& base, void* (*upcast)(void*));
  void CopyFields(const void* from, void* to, const Remap& remap) const;

  std::string name;
  std::vector<FieldInfo> fields;
  std::vector<MethodInfo> methods;
};

// A class that templates can name, as one of the kinds of `base`.
struct RegisteredClass {
  std::string_view name;
  std::string_view scope;  // see names.h
  std::string_view file;   // where it was registered, for the error about a clash
  std::type_index base;
  std::type_index exact;
  const TypeInfo& (*type)();
  std::shared_ptr<void> (*make)();  // points at the `base` part
};

// The classes that templates can name, by scope. Registration runs before `main`, so a clash cannot be thrown there:
// it is kept, and any lookup of the name, and `RequireNoClash`, throws `InvalidOperation` naming both registrations.
class ClassRegistry {
 public:
  void Register(const RegisteredClass& entry);
  // Looks in `scope`, then in the host's; a full name ("droviq.HomePanel") only where it says.
  const RegisteredClass* Find(std::type_index base, std::string_view name, std::string_view scope = {}) const;
  const RegisteredClass* Find(std::type_index exact) const;
  void RequireNoClash() const;

 private:
  struct Key {
    std::type_index base;
    std::string scope;
    std::string name;
    auto operator<=>(const Key&) const = default;
  };
  struct Clash {
    Key key;
    std::string first;
    std::string second;
  };
  [[noreturn]] static void Fail(const Clash& clash);

  std::map<Key, RegisteredClass> classes;
  std::vector<Clash> clashes;
};

// The registry of this program. `ZEMBREL_CLASS` fills it.
ClassRegistry& Classes();

const RegisteredClass* FindClass(std::type_index base, std::string_view name, std::string_view scope = {});
const RegisteredClass* FindClass(std::type_index exact);

}  // namespace zembrel
