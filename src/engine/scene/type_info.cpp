#include "engine/scene/type_info.h"

#include <algorithm>
#include <map>

#include "engine/core/errors.h"

namespace zembrel {
namespace {

using Registry = std::map<std::pair<std::type_index, std::string_view>, RegisteredClass>;

Registry& Classes() {
  static Registry classes;
  return classes;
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
    fields.back().locate = [&field, upcast](void* self) { return field.locate(upcast(self)); };
  }
  for (const MethodInfo& method : base.methods) {
    methods.push_back({method.name, [&method, upcast](void* self) { method.call(upcast(self)); }});
  }
}

void TypeInfo::CopyFields(const void* from, void* to, const Remap& remap) const {
  for (const FieldInfo& field : fields) field.copy(field.locate(const_cast<void*>(from)), field.locate(to), remap);
}

bool RegisterClass(const RegisteredClass& entry) {
  if (!Classes().emplace(std::pair(entry.base, entry.name), entry).second) {
    throw InvalidOperation("Two classes are registered as " + std::string(entry.name));
  }
  return true;
}

const RegisteredClass* FindClass(std::type_index base, std::string_view name) {
  const auto found = Classes().find({base, name});
  return found == Classes().end() ? nullptr : &found->second;
}

const RegisteredClass* FindClass(std::type_index exact) {
  for (const auto& [key, entry] : Classes()) {
    if (entry.exact == exact) return &entry;
  }
  return nullptr;
}

}  // namespace zembrel
