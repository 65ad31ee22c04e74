#pragma once

#include <memory>
#include <optional>
#include <source_location>
#include <type_traits>
#include <vector>

#include "engine/core/errors.h"
#include "engine/core/type_name.h"
#include "engine/scene/field_types.h"
#include "engine/scene/names.h"
#include "engine/scene/type_info.h"

namespace zembrel {

// The text that tools read of a value loaded from text, where it has one: a string's own, a reference's GUID.
inline std::string_view FieldText(const std::string& text) { return text; }

// How a field of type V is loaded, copied and shown to tools. The forms are listed at `Fields::Add`.
template <class V>
struct FieldTraits {
  static void Load(V& value, const FieldSource& source) { ParseField(source.Text(), value); }
  static void Copy(const V& from, V& to, const Remap&) { to = from; }
  static void Walk(V& value, FieldWalker& walker) {
    if constexpr (requires { FieldText(value); }) walker.Text(FieldText(value));
  }
};

template <class T>
const TypeInfo& TypeOf();

namespace detail {

template <class V>
concept Walkable = requires(V& value, FieldWalker& walker) { FieldTraits<V>::Walk(value, walker); };

// The marker that a value type carries for every field of it (`using FieldMarker = ...;`), also for a list or an
// optional value of it.
template <class V>
struct CarriedMarker {
  static FieldMarker Of() {
    if constexpr (requires { typename V::FieldMarker; }) {
      return typename V::FieldMarker{};
    } else {
      return {};
    }
  }
};
template <class V>
struct CarriedMarker<std::vector<V>> : CarriedMarker<V> {};
template <class V>
struct CarriedMarker<std::optional<V>> : CarriedMarker<V> {};

// What `FIELD` yields: the name that templates use and a way to reach the member's pointer once the described class
// is known. `pointer` is a generic lambda written inside `Describe`, so it shares the class's access to its members.
template <class Pointer>
struct FieldDeclaration {
  const char* name;
  Pointer pointer;
};

}  // namespace detail

// A class's one declaration of what templates set and copies keep:
//
//   static void Describe(Fields<RateUsPanel>& f) { f.Base<UIPanel>().Add(FIELD(btnOK)); }
//
// A class with nothing to add needs no `Describe`; it has its base's.
template <class T>
class Fields {
 public:
  explicit Fields(TypeInfo& type) : type(type) {}

  template <class B>
  Fields& Base() {
    type.Inherit(TypeOf<B>(), [](void* self) -> void* { return static_cast<B*>(static_cast<T*>(self)); });
    return *this;
  }

  // A field is a type with a `ParseField`, a `Ref`, an `Event`, a record with its own `Describe`, a `shared_ptr` to a
  // class chosen by name (ZEMBREL_CLASS), or a `vector` or `optional` of one of those.
  // Declared with `FIELD(member)`, or `FIELD_AS(member, "name")` where templates know it by another name.
  // A marker (field_markers.h) tells tools what the field's text names:
  // `f.Add(FIELD(key), LocalizationKeyAttribute{})`.
  // A type may carry one for every field of it, and of a list or an optional value of it, as
  // `using FieldMarker = AssetGuidToPathAttribute;`.
  template <class Pointer>
  Fields& Add(detail::FieldDeclaration<Pointer> field, FieldMarker marker = {}) {
    AddMember(field.name, field.pointer(static_cast<T*>(nullptr)), std::move(marker));
    return *this;
  }

  // A method without parameters that templates, animation clips and `Component::Invoke` can call by name.
  // With an `InspectorButtonAttribute`, a developer's inspector offers it as a button.
  template <class M>
  Fields& Method(const char* name, M method, std::optional<InspectorButtonAttribute> button = std::nullopt) {
    type.methods.push_back(
        {name, [method](void* self) { (void)(static_cast<T*>(self)->*method)(); }, std::move(button)});
    return *this;
  }

 private:
  template <class V, class Owner>
  void AddMember(const char* name, V Owner::* member, FieldMarker marker) {
    if (std::holds_alternative<std::monostate>(marker)) marker = detail::CarriedMarker<V>::Of();
    type.fields.push_back({name, [member](void* self) -> void* { return &(static_cast<T*>(self)->*member); },
                           &LoadField<V>, &CopyField<V>, nullptr, std::move(marker)});
    if constexpr (detail::Walkable<V>) type.fields.back().walk = &WalkField<V>;
  }
  template <class V>
  static void LoadField(void* field, const FieldSource& source) {
    FieldTraits<V>::Load(*static_cast<V*>(field), source);
  }
  template <class V>
  static void CopyField(const void* from, void* to, const Remap& remap) {
    FieldTraits<V>::Copy(*static_cast<const V*>(from), *static_cast<V*>(to), remap);
  }
  template <class V>
  static void WalkField(void* field, FieldWalker& walker) {
    FieldTraits<V>::Walk(*static_cast<V*>(field), walker);
  }

  TypeInfo& type;
};

namespace detail {

template <class T>
concept Described = requires { &T::Describe; };

template <class T, class Declarer>
void RunDescribe(Fields<T>& fields, void (*describe)(Fields<Declarer>&)) {
  if constexpr (std::is_same_v<T, Declarer>) {
    describe(fields);
  } else {
    fields.template Base<Declarer>();
  }
}

std::string ShortTypeName(std::type_index type);
// The object itself or its first component that `matches`; throws if there is none.
Mortal* FindOn(Object& object, bool (*matches)(Mortal*), std::type_index wanted);
const RegisteredClass& RequireClass(std::type_index base, std::string_view name, std::string_view scope = {});

template <class Base, class T>
bool Register(std::string_view name, NameScope scope = kNameScope,
              std::string_view file = std::source_location::current().file_name()) {
  Classes().Register({name, scope.name, file, typeid(Base), typeid(T), &TypeOf<T>,
                      []() -> std::shared_ptr<void> { return std::shared_ptr<Base>(Mortal::Make<T>()); }});
  return true;
}

}  // namespace detail

template <class T>
const TypeInfo& TypeOf() {
  static const TypeInfo type = [] {
    TypeInfo described{detail::ShortTypeName(typeid(T))};
    if constexpr (detail::Described<T>) {
      Fields<T> fields(described);
      detail::RunDescribe(fields, &T::Describe);
    }
    return described;
  }();
  return type;
}

template <detail::Described V>
struct FieldTraits<V> {
  static void Load(V& value, const FieldSource& source) { source.LoadRecord(TypeOf<V>(), &value); }
  static void Copy(const V& from, V& to, const Remap& remap) { TypeOf<V>().CopyFields(&from, &to, remap); }
  static void Walk(V& value, FieldWalker& walker) { walker.Record(TypeOf<V>(), &value); }
};

template <class T>
struct FieldTraits<Ref<T>> {
  static Ref<T> On(Object& object) {
    const auto matches = [](Mortal* candidate) { return dynamic_cast<T*>(candidate) != nullptr; };
    return dynamic_cast<T*>(detail::FindOn(object, matches, typeid(T)));
  }
  static void Load(Ref<T>& value, const FieldSource& source) {
    value = source.Text().empty() ? nullptr : On(*source.Resolve(source.Text()).front());
  }
  static void Copy(const Ref<T>& from, Ref<T>& to, const Remap& remap) {
    to = dynamic_cast<T*>(remap(from.AsMortal()));
  }
  static void Walk(Ref<T>&, FieldWalker&) {}
};

template <class Base>
struct FieldTraits<std::shared_ptr<Base>> {
  static void Load(std::shared_ptr<Base>& value, const FieldSource& source) {
    const RegisteredClass& chosen = detail::RequireClass(typeid(Base), source.Text(), source.Scope());
    value = std::static_pointer_cast<Base>(chosen.make());
    source.LoadRecord(chosen.type(), dynamic_cast<void*>(value.get()));
  }
  // An instance of a class that is not registered is shared with the copy.
  static void Copy(const std::shared_ptr<Base>& from, std::shared_ptr<Base>& to, const Remap& remap) {
    const Base* original = from.get();
    const RegisteredClass* chosen = original ? FindClass(typeid(*original)) : nullptr;
    to = chosen ? std::static_pointer_cast<Base>(chosen->make()) : from;
    if (chosen) chosen->type().CopyFields(dynamic_cast<const void*>(original), dynamic_cast<void*>(to.get()), remap);
  }
  static void Walk(std::shared_ptr<Base>& value, FieldWalker& walker) {
    if (const RegisteredClass* chosen = value ? FindClass(typeid(*value)) : nullptr) {
      walker.Record(chosen->type(), dynamic_cast<void*>(value.get()));
    }
  }
};

template <class V>
struct FieldTraits<std::optional<V>> {
  static void Load(std::optional<V>& value, const FieldSource& source) {
    FieldTraits<V>::Load(value.emplace(), source);
  }
  static void Copy(const std::optional<V>& from, std::optional<V>& to, const Remap& remap) {
    to.reset();
    if (from) FieldTraits<V>::Copy(*from, to.emplace(), remap);
  }
  static void Walk(std::optional<V>& value, FieldWalker& walker) {
    if constexpr (detail::Walkable<V>) {
      if (value) FieldTraits<V>::Walk(*value, walker);
    }
  }
};

namespace detail {

template <class V>
void LoadList(std::vector<V>& list, const FieldSource& source) {
  if constexpr (Described<V>) {
    FieldTraits<V>::Load(list.emplace_back(), source);
  } else if (const std::vector<std::string>* items = source.Items()) {
    list.clear();
    for (const std::string& item : *items) {
      V value{};
      ParseField(item, value);
      list.push_back(std::move(value));
    }
  } else {
    // Values that hold spaces themselves ("1 2, 3 4") are separated by commas.
    const bool commas = source.Text().find(',') != std::string_view::npos;
    list.clear();
    for (const std::string_view item : commas ? SplitAtCommas(source.Text()) : SplitWords(source.Text())) {
      V value{};
      ParseField(item, value);
      list.push_back(std::move(value));
    }
  }
}

template <class T>
void LoadList(std::vector<Ref<T>>& list, const FieldSource& source) {
  list.clear();
  for (const std::string_view path : SplitWords(source.Text())) {
    for (Object* object : source.Resolve(path)) list.push_back(FieldTraits<Ref<T>>::On(*object));
  }
}

template <class Base>
void LoadList(std::vector<std::shared_ptr<Base>>& list, const FieldSource& source) {
  FieldTraits<std::shared_ptr<Base>>::Load(list.emplace_back(), source);
}

}  // namespace detail

template <class V>
struct FieldTraits<std::vector<V>> {
  static void Load(std::vector<V>& list, const FieldSource& source) { detail::LoadList(list, source); }
  static void Copy(const std::vector<V>& from, std::vector<V>& to, const Remap& remap) {
    to.clear();
    for (const V& item : from) {
      V copy{};
      FieldTraits<V>::Copy(item, copy, remap);
      to.push_back(std::move(copy));
    }
  }
  static void Walk(std::vector<V>& list, FieldWalker& walker) {
    if constexpr (detail::Walkable<V> && !std::is_same_v<V, bool>) {
      for (V& item : list) FieldTraits<V>::Walk(item, walker);
    }
  }
};

}  // namespace zembrel

// A field of the class being described, known to templates by the member's own name: `f.Add(FIELD(btnOK))`.
#define FIELD(member) FIELD_AS(member, #member)
// The same under another name, such as the singular that each repeated child element of a list uses.
#define FIELD_AS(member, fieldName)                                                      \
  ::zembrel::detail::FieldDeclaration {                                                  \
    fieldName, [](auto* self) { return &std::remove_pointer_t<decltype(self)>::member; } \
  }

// Lets templates choose `Type` by name for a `std::shared_ptr<Base>` field. Write it once, in the class's .cpp file,
// inside its namespace: the class belongs to that namespace's scope (names.h).
#define ZEMBREL_CLASS(Base, Type)                        \
  [[maybe_unused]] static const bool kRegistered##Type = \
      ::zembrel::detail::Register<Base, Type>(#Type, kNameScope, __FILE__)
