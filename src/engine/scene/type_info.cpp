/*
 * Keeps the lists of fields and methods by which templates and copies reach into objects, and the
 * registry that turns a name into a class. A `TypeInfo` takes over its bases through `Inherit` and
 * then serves lookups and field-by-field copies. `Register` collects classes and notes two
 * different ones under one key as a clash instead of throwing. The clash surfaces later, from a
 * lookup of that name or from `RequireNoClash`.
 */
#include "engine/scene/type_info.h"

#include <algorithm>
#include <map>

#include <fmt/format.h>

#include "engine/core/errors.h"
#include "engine/scene/names.h"

namespace zembrel {
namespace {

// "src/ui/ui_panel.cpp" rather than the whole path that the compiler was given.
std::string_view ProjectPath(std::string_view file) {
  for (const std::string_view top : {"/src/", "/tests/", "/apps/", "/tools/", "/bench/"}) {
    // The last match counts, and "/src/" is tried first: "/work/src/app/tests/a.cpp" gives
    // "src/app/tests/a.cpp".
    if (const auto at = file.rfind(top); at != std::string_view::npos) return file.substr(at + 1);
  }
  return file;
}

// From the back, so that a class can redeclare a name of its base.
template <class T>
const T* FindNamed(const std::vector<T>& items, std::string_view name) {
  const auto found = std::find_if(items.rbegin(), items.rend(), [name](const T& item) { return item.name == name; });
  return found == items.rend() ? nullptr : &*found;
}

}  // namespace

const FieldInfo* TypeInfo::FindField(std::string_view fieldName) const { return FindNamed(fields, fieldName); }

const MethodInfo* TypeInfo::FindMethod(std::string_view methodName) const { return FindNamed(methods, methodName); }

void TypeInfo::Inherit(const TypeInfo& base, void* (*upcast)(void*)) {
  for (const FieldInfo& field : base.fields) {
    fields.push_back(field);
    // An inherited `locate` is handed the whole derived object, so it must move to the base part
    // first. The lambda keeps a reference into `base.fields`, so `base` must outlive this
    // `TypeInfo` and its lists must not change afterwards.
    fields.back().locate = [&field, upcast](void* self) { return field.locate(upcast(self)); };
  }
  for (const MethodInfo& method : base.methods) {
    methods.push_back({method.name, [&method, upcast](void* self) { method.call(upcast(self)); }, method.button});
  }
}

void TypeInfo::CopyFields(const void* from, void* to, const Remap& remap) const {
  for (const FieldInfo& field : fields) field.copy(field.locate(const_cast<void*>(from)), field.locate(to), remap);
}

void ClassRegistry::Register(const RegisteredClass& entry) {
  Key key{entry.base, std::string(entry.scope), std::string(entry.name)};
  // The key is copied here, since a clash still needs it below. The first registration stays in
  // the map.
  const auto [found, added] = classes.emplace(key, entry);
  // The same class registered twice, from a header, is no clash.
  if (added || found->second.exact == entry.exact) return;
  clashes.push_back(
      {std::move(key), std::string(ProjectPath(found->second.file)), std::string(ProjectPath(entry.file))});
}

const RegisteredClass* ClassRegistry::Find(std::type_index base, std::string_view name, std::string_view scope) const {
  return LookUpInScope(scope, name, [&](std::string_view full) -> const RegisteredClass* {
    const auto [inScope, bare] = SplitQualifiedName(full);
    const Key key{base, std::string(inScope), std::string(bare)};
    // Clashes are checked before the map, which would otherwise quietly give the first of the two
    // classes.
    for (const Clash& clash : clashes) {
      if (clash.key == key) Fail(clash);
    }
    const auto found = classes.find(key);
    return found == classes.end() ? nullptr : &found->second;
  });
}

const RegisteredClass* ClassRegistry::Find(std::type_index exact) const {
  // The map is ordered by base, which is not known here, so this walks the entries; a class
  // registered under two bases gives the first in key order.
  for (const auto& [key, entry] : classes) {
    if (entry.exact == exact) return &entry;
  }
  return nullptr;
}

void ClassRegistry::RequireNoClash() const {
  if (!clashes.empty()) Fail(clashes.front());
}

void ClassRegistry::Fail(const Clash& clash) {
  throw InvalidOperation(
      fmt::format("Two classes are registered as {}, in {} and in {}: rename one, or give its module "
                  "a scope of its own",
                  QualifiedName(clash.key.scope, clash.key.name), clash.first, clash.second));
}

ClassRegistry& Classes() {
  static ClassRegistry classes;
  return classes;
}

const RegisteredClass* FindClass(std::type_index base, std::string_view name, std::string_view scope) {
  return Classes().Find(base, name, scope);
}

const RegisteredClass* FindClass(std::type_index exact) { return Classes().Find(exact); }

}  // namespace zembrel
