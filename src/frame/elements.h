#pragma once

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "engine/async/ref.h"
#include "engine/scene/object.h"
#include "frame/bytes.h"
#include "frame/json_paths.h"

// Named typed values: the state of an attribute host or of a data-table row. Whatever their type, they can all be
// reset, released, copied, loaded and printed alike. Elements raise no change notifications.
//
// Typed reads and writes match types exactly: an int is not a 64-bit int or a float, and a write of the wrong type is
// dropped without a word, as a read of the wrong type gives its fallback.
namespace zembrel::frame {

// bool, int, 64-bit int and float are never null. Everything else an element holds may be: a text, a list or a
// record (held through a `std::shared_ptr`, so that a list changed in place is changed in the element), a reference
// to an object, a raw JSON value.
template <class T>
inline constexpr bool kPlainValue =
    std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, std::int64_t> || std::is_same_v<T, float>;

template <class T>
struct IsPointerLike : std::false_type {};
template <class T>
struct IsPointerLike<std::shared_ptr<T>> : std::true_type {};
template <class T>
struct IsPointerLike<Ref<T>> : std::true_type {};

// What an element of T stores: T itself where T can already be null, otherwise an optional T.
template <class T>
using Held = std::conditional_t<kPlainValue<T> || IsPointerLike<T>::value, T, std::optional<T>>;

template <class T>
bool IsNullHeld(const Held<T>& value) {
  if constexpr (kPlainValue<T>) {
    return false;
  } else {
    return !value;
  }
}

template <class T>
struct IsShared : std::false_type {};
template <class T>
struct IsShared<std::shared_ptr<T>> : std::true_type {};

// A copy that shares nothing with `value`: a list or record held through a pointer is copied too (one of a derived
// class than the element's is shared, as it cannot be copied whole). A reference to an object stays one.
template <class T>
Held<T> CopyHeld(const Held<T>& value) {
  if constexpr (IsShared<T>::value) {
    using Pointee = typename T::element_type;
    if constexpr (std::is_copy_constructible_v<Pointee> && !std::is_abstract_v<Pointee>) {
      if (value && typeid(*value) == typeid(Pointee)) return std::make_shared<Pointee>(*value);
    }
  }
  return value;
}

template <class T>
std::string HeldToString(const Held<T>& value) {
  if constexpr (kPlainValue<T>) {
    return fmt::format("{}", value);
  } else if constexpr (std::is_same_v<T, std::string>) {
    return *value;
  } else if constexpr (std::is_same_v<T, Json>) {
    return value->dump();
  } else if constexpr (std::is_same_v<T, Ref<Object>>) {
    return value->Path();
  } else if constexpr (fmt::is_formattable<std::decay_t<decltype(*value)>>::value) {
    return fmt::format("{}", *value);
  } else {
    return fmt::format("<{}>", typeid(T).name());
  }
}

// A node of the JSON that a host's save writes or reads (attr_host.h), reached through these so that elements need no
// more of the JSON library than its declarations. Numbers, flags, texts and raw JSON are written as the library
// writes them, and read as a saved host's values are: a read throws `InvalidArgument` for a number that its type
// cannot hold, and the library's own error for a node of another kind.
class JsonNodeWriter {
 public:
  explicit JsonNodeWriter(Json& node) : node(&node) {}
  // bool, int, 64-bit int, float, text or raw JSON.
  template <class V>
  void Put(const V& value);
  void PutNull();
  JsonNodeWriter Member(const char* name);
  // Makes the node an empty list. Each `Append` adds an item, to be written before the next one is added.
  void MakeList();
  JsonNodeWriter Append();
  Json& Node() { return *node; }

 private:
  Json* node;
};

class JsonNodeReader {
 public:
  explicit JsonNodeReader(const Json& node) : node(&node) {}
  bool IsNull() const;
  template <class V>
  V As() const;
  // None when the node is no object or lacks the member.
  std::optional<JsonNodeReader> Member(const char* name) const;
  // Throws `InvalidArgument` for a node that is no list.
  std::vector<JsonNodeReader> Items() const;
  // Before a record's own mapping reads the node: throws `InvalidArgument` where the node holds a float too large for
  // an int, which the JSON library would turn into one without a check.
  void RefuseHugeFloats() const;
  const Json& Node() const { return *node; }

 private:
  const Json* node;
};

template <class T>
struct IsList : std::false_type {};
template <class T>
struct IsList<std::vector<T>> : std::true_type {};

// A record with a JSON mapping of its own says so in its definition, `static constexpr bool kJsonMapped = true`, and
// declares `to_json` and `from_json` for the frame's `Json` beside it (the JSON library finds them so). The mark, not
// the mapping, decides: it comes with the record, so every file that makes an element of it gives that element the
// same save, and a file that makes one without the mapping in view does not compile. Before a mapping reads a node,
// floats too large for an int are refused; one that reads unsigned or narrower integers checks them itself.
template <class V>
concept JsonMapped = std::is_class_v<V> && requires { requires V::kJsonMapped; };

template <class V>
concept JsonMappingInView =
    std::default_initializable<V> && requires(Json& out, const Json& in, const V& value, V& into) {
      to_json(out, value);
      from_json(in, into);
    };

// Which values a host's save writes with their state: numbers and flags, texts, raw JSON, records with a JSON mapping
// (`JsonMapped`), and lists of those, held directly or through a pointer. References to objects, and records without
// a mapping, have no JSON form.
template <class V>
constexpr bool HasJsonForm() {
  if constexpr (kPlainValue<V> || std::is_same_v<V, std::string> || std::is_same_v<V, Json>) {
    return true;
  } else if constexpr (IsList<V>::value) {
    return HasJsonForm<typename V::value_type>();
  } else if constexpr (IsShared<V>::value) {
    return HasJsonForm<typename V::element_type>();
  } else if constexpr (JsonMapped<V>) {
    static_assert(JsonMappingInView<V>, "a record marked kJsonMapped needs its to_json and from_json in view");
    return true;
  } else {
    return false;
  }
}

template <class V>
void WriteJsonValue(JsonNodeWriter out, const V& value) {
  static_assert(HasJsonForm<V>());
  if constexpr (kPlainValue<V> || std::is_same_v<V, std::string> || std::is_same_v<V, Json>) {
    out.Put(value);
  } else if constexpr (IsList<V>::value) {
    out.MakeList();
    for (const auto& item : value) WriteJsonValue(out.Append(), static_cast<const typename V::value_type&>(item));
  } else if constexpr (IsShared<V>::value) {
    if (value) {
      WriteJsonValue(out, *value);
    } else {
      out.PutNull();
    }
  } else {
    to_json(out.Node(), value);
  }
}

// Throws as `JsonNodeReader` does, and as the record's own mapping does.
template <class V>
V ReadJsonValue(const JsonNodeReader& in) {
  static_assert(HasJsonForm<V>());
  if constexpr (kPlainValue<V> || std::is_same_v<V, std::string> || std::is_same_v<V, Json>) {
    return in.As<V>();
  } else if constexpr (IsList<V>::value) {
    V list;
    for (const JsonNodeReader& item : in.Items()) list.push_back(ReadJsonValue<typename V::value_type>(item));
    return list;
  } else if constexpr (IsShared<V>::value) {
    if (in.IsNull()) return nullptr;
    return std::make_shared<typename V::element_type>(ReadJsonValue<typename V::element_type>(in));
  } else {
    in.RefuseHugeFloats();
    V record{};
    from_json(in.Node(), record);
    return record;
  }
}

// A held value's JSON form; null for none.
template <class T>
void WriteHeldJson(JsonNodeWriter out, const Held<T>& value) {
  if (IsNullHeld<T>(value)) return out.PutNull();
  if constexpr (std::is_same_v<Held<T>, T>) {
    WriteJsonValue<T>(out, value);
  } else {
    WriteJsonValue<T>(out, *value);
  }
}

// A null gives the zero value.
template <class T>
Held<T> ReadHeldJson(const JsonNodeReader& in) {
  if (in.IsNull()) return Held<T>{};
  return Held<T>(ReadJsonValue<T>(in));
}

class Element {
 public:
  virtual ~Element() = default;

  virtual void Reset() = 0;
  virtual bool IsNull() const = 0;
  virtual std::shared_ptr<Element> GetCopied() const = 0;
  // The kind's tag; hosts compare them, and leave "Elm_Compute" and "Elm_Custom" out of a save.
  virtual std::string ElmentType() const = 0;
  virtual void Release() = 0;
  virtual std::string ToString() const = 0;
  // As `GetCopied`, with a list or record value copied instead of shared.
  virtual std::shared_ptr<Element> GetDeepCopied() const { return GetCopied(); }
  // The state that a copy through bytes carries: for the kinds that hold one, the value (and an `Elm`'s default).
  // Providers, getters and setters have no byte form; a host's metadata gives them again. Throws `InvalidOperation`
  // for a value that has none either, such as a reference to an object.
  virtual void WriteBytes(ByteWriter& out) const {}
  virtual void ReadBytes(ByteReader& in) {}
  // The state that a host's save writes into the JSON object `out`: for the kinds that hold a value with a JSON form
  // (`HasJsonForm`), the value as "Val", and an `Elm`'s default as "value". False, and nothing written, for the others.
  virtual bool WriteJson(Json& out) const { return false; }
  // Takes back what `WriteJson` wrote; a member that is missing leaves its part as it was. Throws as
  // `ReadJsonValue` does for a member that the value cannot be read from, having read the members before it.
  virtual void ReadJson(const Json& in) {}

  // A write of `value` as a U. A null of a nullable U releases the element, whatever its type.
  template <class U>
  void Set(const U& value) {
    if constexpr (!kPlainValue<U>) {
      if (IsNullHeld<U>(Held<U>(value))) return SetTyped(typeid(U), nullptr);
    }
    const Held<U> held(value);
    SetTyped(typeid(U), &held);
  }
  // A write of a null U.
  template <class U>
  void SetNull() {
    static_assert(!kPlainValue<U>, "a plain value is never null");
    SetTyped(typeid(U), nullptr);
  }
  template <class U>
  void SetIfNull(const U& value) {
    if (IsNull()) Set<U>(value);
  }
  // The value as a U, or `fallback` where it holds none or another type.
  template <class U>
  U Get(const U& fallback) const {
    const Held<U> held(fallback);
    Held<U> out = held;
    GetTyped(typeid(U), &out, &held);
    return Unwrap<U>(out, fallback);
  }
  // The same, with the zero value (or a null) as the fallback.
  template <class U>
  U Get() const {
    Held<U> out{};
    GetTyped(typeid(U), &out, nullptr);
    return Unwrap<U>(out, U{});
  }
  // The same read, given an extra argument that no kind of element uses.
  template <class U, class Arg>
  U Get(const Arg&, const U& fallback) const {
    return Get<U>(fallback);
  }

 protected:
  // `value` points at a `Held<U>`, or is null for a null.
  virtual void SetTyped(const std::type_info& type, const void* value) = 0;
  // Writes a `Held<U>` into `out` when the read succeeds; `fallback` points at one, or is null for the zero value.
  virtual void GetTyped(const std::type_info& type, void* out, const void* fallback) const = 0;

 private:
  template <class U>
  static U Unwrap(const Held<U>& held, const U& otherwise) {
    if constexpr (std::is_same_v<Held<U>, U>) {
      return held;
    } else {
      return held ? *held : otherwise;
    }
  }
};

// The common part of the kinds that hold a value.
template <class T>
class ElementValue : public Element {
 public:
  // Reading gives the zero value where there is none.
  Held<T> Val() const { return value_; }
  // The value, or `fallback` where there is none.
  Held<T> Get(const Held<T>& fallback) const { return IsNull() ? fallback : value_; }
  void Set(const Held<T>& value) { SetVal(value); }
  // The value where it lies, for a caller that changes it in place: a counter raised, an entry of a list set.
  Held<T>& ValRef() { return value_; }
  using Element::Get;
  using Element::Set;
  void SetVal(const Held<T>& value) {
    if (IsNullHeld<T>(value)) return Release();
    value_ = value;
  }

  bool IsNull() const override { return IsNullHeld<T>(value_); }
  void Release() override { value_ = Held<T>{}; }
  std::string ToString() const override { return IsNull() ? "[ null ]" : HeldToString<T>(value_); }
  void WriteBytes(ByteWriter& out) const override { WriteValue(out, value_); }
  void ReadBytes(ByteReader& in) override { value_ = ReadValue<Held<T>>(in); }
  bool WriteJson(Json& out) const override {
    if constexpr (HasJsonForm<T>()) {
      WriteHeldJson<T>(JsonNodeWriter(out).Member("Val"), value_);
      return true;
    } else {
      return false;
    }
  }
  void ReadJson(const Json& in) override {
    if constexpr (HasJsonForm<T>()) {
      if (const std::optional<JsonNodeReader> val = JsonNodeReader(in).Member("Val")) SetVal(ReadHeldJson<T>(*val));
    }
  }

 protected:
  void SetTyped(const std::type_info& type, const void* value) override {
    if (!value) return Release();
    if (type == typeid(T)) value_ = *static_cast<const Held<T>*>(value);
  }
  void GetTyped(const std::type_info& type, void* out, const void*) const override {
    if (!IsNull() && type == typeid(T)) *static_cast<Held<T>*>(out) = value_;
  }

  Held<T> value_{};
};

// A value with a fixed default, which `Reset` restores.
template <class T>
class Elm : public ElementValue<T> {
 public:
  void SetDefault(const Held<T>& defaultVal) { value = defaultVal; }
  const Held<T>& Default() const { return value; }

  void Reset() override { this->SetVal(value); }
  std::shared_ptr<Element> GetCopied() const override { return std::make_shared<Elm>(*this); }
  std::shared_ptr<Element> GetDeepCopied() const override {
    const auto copy = std::make_shared<Elm>(*this);
    copy->value_ = CopyHeld<T>(this->value_);
    copy->value = CopyHeld<T>(value);
    return copy;
  }
  std::string ElmentType() const override { return "Elm"; }
  void WriteBytes(ByteWriter& out) const override {
    ElementValue<T>::WriteBytes(out);
    WriteValue(out, value);
  }
  void ReadBytes(ByteReader& in) override {
    ElementValue<T>::ReadBytes(in);
    value = ReadValue<Held<T>>(in);
  }
  bool WriteJson(Json& out) const override {
    if (!ElementValue<T>::WriteJson(out)) return false;
    if constexpr (HasJsonForm<T>()) WriteHeldJson<T>(JsonNodeWriter(out).Member("value"), value);
    return true;
  }
  void ReadJson(const Json& in) override {
    ElementValue<T>::ReadJson(in);
    if constexpr (HasJsonForm<T>()) {
      if (const std::optional<JsonNodeReader> saved = JsonNodeReader(in).Member("value")) {
        SetDefault(ReadHeldJson<T>(*saved));
      }
    }
  }

  Held<T> value{};  // the default
};

// A value whose default comes from a provider, asked at every reset. Without one, a reset changes nothing.
template <class T>
class Elm_ : public ElementValue<T> {
 public:
  void SetDefultProvider(std::function<Held<T>()> getDefault) { _getDefault = std::move(getDefault); }

  void Reset() override {
    if (_getDefault) this->value_ = _getDefault();
  }
  std::shared_ptr<Element> GetCopied() const override { return std::make_shared<Elm_>(*this); }
  std::shared_ptr<Element> GetDeepCopied() const override {
    const auto copy = std::make_shared<Elm_>(*this);
    copy->value_ = CopyHeld<T>(this->value_);
    return copy;
  }
  std::string ElmentType() const override { return "Elm_"; }

 private:
  std::function<Held<T>()> _getDefault;
};

// Holds nothing: a read runs the getter on the fallback. It is null while it has no getter; writes do nothing.
template <class T>
class Elm_Compute : public Element {
 public:
  using Getter = std::function<Held<T>(const Held<T>&)>;

  void UseGetter(Getter getter) { _getter = std::move(getter); }
  Held<T> Get(const Held<T>& fallback) const { return _getter ? _getter(fallback) : fallback; }

  void Reset() override {}
  bool IsNull() const override { return !_getter; }
  void Release() override {}
  std::shared_ptr<Element> GetCopied() const override { return std::make_shared<Elm_Compute>(*this); }
  std::string ElmentType() const override { return "Elm_Compute"; }
  std::string ToString() const override {
    if (IsNull()) return "[ null ]";
    const Held<T> result = _getter(Held<T>{});
    return IsNullHeld<T>(result) ? "[ result null ]" : HeldToString<T>(result);
  }

  using Element::Get;

 protected:
  void SetTyped(const std::type_info&, const void*) override {}
  void GetTyped(const std::type_info& type, void* out, const void* fallback) const override {
    if (!_getter) return;
    if (!fallback) {
      if (type == typeid(T)) *static_cast<Held<T>*>(out) = _getter(Held<T>{});
    } else if (type == typeid(T)) {
      *static_cast<Held<T>*>(out) = _getter(*static_cast<const Held<T>*>(fallback));
    }
  }

  Getter _getter;
};

// A computed element that also takes writes, through its setter. A null is written as the zero value.
template <class T>
class Elm_Custom : public Elm_Compute<T> {
 public:
  void UseSetter(std::function<void(const Held<T>&)> setter) { _setter = std::move(setter); }
  void Set(const Held<T>& value) {
    if (_setter) _setter(value);
  }

  std::shared_ptr<Element> GetCopied() const override { return std::make_shared<Elm_Custom>(*this); }
  std::string ElmentType() const override { return "Elm_Custom"; }

  using Element::Set;

 protected:
  void SetTyped(const std::type_info& type, const void* value) override {
    if (!_setter) return;
    if (!value) return _setter(Held<T>{});
    if (type == typeid(T)) _setter(*static_cast<const Held<T>*>(value));
  }

 private:
  std::function<void(const Held<T>&)> _setter;
};

}  // namespace zembrel::frame
