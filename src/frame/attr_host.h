#pragma once

#include <concepts>
#include <cstddef>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/shared.h"
#include "frame/elements.h"
#include "frame/json_paths.h"
#include "frame/life_cycle.h"

namespace zembrel::frame {

// A host's element fields, in order: the concrete type's own first, then its bases'. Each field is the home of the
// element of its name, declared once: `f.Add(ELEMENT(weight))`.
class ElementFields {
 public:
  template <class E>
  ElementFields& Add(std::string name, std::shared_ptr<E>& field) {
    slots.push_back(
        {std::move(name), [&field] { return std::shared_ptr<Element>(field); },
         [&field](const std::shared_ptr<Element>& element) { field = std::dynamic_pointer_cast<E>(element); },
         [] { return std::shared_ptr<Element>(std::make_shared<E>()); }});
    return *this;
  }

  struct Slot {
    std::string name;
    std::function<std::shared_ptr<Element>()> get;
    // Stores the element, or clears the field when the element is of another kind or null.
    std::function<void(const std::shared_ptr<Element>&)> set;
    std::function<std::shared_ptr<Element>()> make;
  };
  std::vector<Slot> slots;
};

// A plain object whose state is a set of named elements, found in its element fields and driven by the frame's life
// cycle: `Init` builds the table and sets the metadata, each refresh resets every element and writes the initial
// values, `Dispose` releases them all. Lookups of names it lacks give the caller's fallback.
class AttrHost : public MyCachedClass, public std::enable_shared_from_this<AttrHost> {
 public:
  using Table = std::vector<std::pair<std::string, std::shared_ptr<Element>>>;

  void InitElementDict();
  std::shared_ptr<Element> GetElementByName(std::string_view name) const;
  bool ContainElement(std::string_view name) const { return GetElementByName(name) != nullptr; }
  std::vector<std::string> GetContainedElementNames() const;
  const Table& Elements() const { return elements; }
  // One info line listing every element, built in the global pool's shared text buffer.
  void ShowElements() const;

  // Refused with an error in the log when the name is taken.
  void AddElement(const std::string& name, std::shared_ptr<Element> newElement);
  void RemoveElement(std::string_view name);
  void ReplaceElement(const std::string& name, std::shared_ptr<Element> newElement);
  void RemoveAll();
  void ResetAll();
  void ReleaseAll();

  // `defaultVal` only when the name is missing; an element that holds another type or nothing gives the zero value.
  template <class U>
  U GetElementValByName(std::string_view name, const U& defaultVal) const {
    const std::shared_ptr<Element> element = GetElementByName(name);
    return element ? element->Get<U>() : defaultVal;
  }

  // Hands each member that names an element to `WhenAssignJTokenToElement`; the rest is left alone.
  void LoadFromJObject(const Json& jo);
  // Strings go in as text, numbers written with a fraction or exponent as floats, whole numbers as ints, flags as
  // bools; so 1 fills an int element and 1.0 a float one. A number beyond its type's range goes in as nothing, not
  // wrapped round or made infinite. True when the element then holds something.
  static bool AssignJTokenToElementBasically(const Json& jToken, Element& element);

  // A fresh host of the same type, initialised, holding this one's elements: the same objects, or copies when `deep`.
  // The copy never becomes a singleton's instance.
  //
  // Copied elements keep the providers, getters and setters that a host's metadata gave them, which may close over
  // that host. So a copy, and a host that takes copies from this one, keeps alive the host whose functions each of its
  // elements carries, while that host is held by a `std::shared_ptr` and for as long as the element stays; a host
  // held otherwise must outlive them. A host never holds itself: restored from its own snapshot, or after two hosts
  // copied from each other, they are all freed. A host that keeps a copy of itself in a `std::shared_ptr` member is
  // never freed, though: the copy holds the host, which holds the copy. Neither are hosts whose elements come to
  // carry functions that read each other, as when three copy round in a ring.
  std::shared_ptr<AttrHost> GetCopied(bool deep = false) const;
  // Copies of the other's elements of the names and kinds this one has.
  void CopyValuesFrom(const AttrHost& another);
  // Compact JSON with a member per element field: {"Val": ...} ({"Val", "value"} for an `Elm`), and null for fields
  // left out (computed ones and `GetExcludedElementNamesForSave`). Lists are written as arrays of their items, and a
  // record as its own JSON mapping writes it (`JsonMapped`). A value with no JSON form (`HasJsonForm`: a reference to
  // an object, a record without a mapping, or a list of those) is written as {"Val": null}, and so, with a warning, is
  // one that nests too deeply for `LoadFromString` to take: what this writes loads back.
  std::string SaveToString() const;
  // A host read from saved text, with its table and metadata but not yet initialised: its `TryInit` would reset it.
  // What the text cannot give (a value of the wrong kind, a number out of range, a list or record that holds either
  // anywhere, a text that nests too deeply or is no object) leaves those elements empty.
  template <class T>
  static std::shared_ptr<T> LoadFromString(std::string_view str) {
    auto host = std::make_shared<T>();
    host->ReadSaved(str);
    return host;
  }

  // The two deep copies (`DeepCopyByReflection`, `DeepCopyByBinary`) carry the host's life-cycle state and every
  // entry of its table, in order, with values of lists and records copied rather than shared. Fields that are not
  // elements start afresh.
  //
  // A host of the same type holding copies of the elements themselves; its own metadata then gives their providers,
  // getters and setters, which may close over the host they belong to.
  std::shared_ptr<AttrHost> CopiedByReflection() const;
  // Each table entry as its name, its kind and the state that the kind writes as bytes (see `Element::WriteBytes`).
  std::vector<std::byte> WriteAsBytes() const;
  // Into a host made with its default constructor: every entry goes back into the element field of its name, and the
  // metadata gives providers, getters and setters again. Throws `InvalidOperation` for an entry that no field of its
  // kind can take.
  void ReadFromBytes(std::span<const std::byte> bytes);

 protected:
  // The element fields, own class first: `f.Add(ELEMENT(weight))`, then the base's `DescribeElements`.
  virtual void DescribeElements(ElementFields& f) {}
  virtual std::shared_ptr<AttrHost> NewOfSameType() const = 0;

  void Init() override;
  void Refresh() override;
  void Dispose() override;
  virtual void SetMetadata() = 0;
  virtual void InitAttr() = 0;
  virtual void AfterAttrInited() = 0;
  virtual void AfterDisposed() {}
  virtual void WhenAssignJTokenToElement(const std::string& elName, const Json& jToken, Element& element);
  virtual std::vector<std::string> GetExcludedElementNamesForSave() const { return {}; }

  // Set on a host made by `GetCopied`, before it initialises.
  bool isCopy = false;

 private:
  ElementFields Fields();
  void ReadSaved(std::string_view str);
  // The host whose metadata gave the element its functions: the one held for it, else this host.
  std::shared_ptr<const AttrHost> OriginOf(const Element* element) const;
  void KeepOrigin(const Element* element, std::shared_ptr<const AttrHost> origin);

  Table elements;
  // For each element of the table whose functions another host's metadata gave, that host, held while the element is.
  using Origin = std::pair<const Element*, std::shared_ptr<const AttrHost>>;
  std::vector<Origin> origins;
};

// Makes `Self` a concrete host of `Base`'s kind.
template <class Self, class Base = AttrHost>
class HostType : public Base {
 protected:
  std::shared_ptr<AttrHost> NewOfSameType() const override { return std::make_shared<Self>(); }
};

namespace detail {

template <class T>
struct HostInstance {
  std::shared_ptr<T> instance;
};

}  // namespace detail

// One host of type T for the whole run, made on first use. It is stored before it initialises, so a load that asks
// for `Its` from inside its own initialisation gets the instance under construction.
template <class T>
class AttrHostSingleton : public HostType<T> {
 public:
  static T& Its() {
    std::shared_ptr<T>& stored = Shared<detail::HostInstance<T>>().instance;
    if (stored) {
      stored->TryRefresh();
      return *stored;
    }
    stored = std::make_shared<T>();
    const std::shared_ptr<T> held = stored;
    held->TryInit();
    return *held;
  }
  // Replaces the instance and runs nothing.
  static void SetIts(std::shared_ptr<T> value) { Shared<detail::HostInstance<T>>().instance = std::move(value); }
  static bool Exists() {
    return FindShared<detail::HostInstance<T>>() && FindShared<detail::HostInstance<T>>()->instance;
  }

 protected:
  void Init() override {
    if (!this->isCopy) SetIts(std::static_pointer_cast<T>(this->shared_from_this()));
    AttrHost::Init();
  }
};

// Field by field: the copy holds copies of the host's elements.
template <std::derived_from<AttrHost> T>
std::shared_ptr<T> DeepCopyByReflection(const T& host) {
  return std::static_pointer_cast<T>(host.CopiedByReflection());
}
// Through a byte stream: the values are written and read back into a new host, whose metadata sets up its functions.
template <std::derived_from<AttrHost> T>
std::shared_ptr<T> DeepCopyByBinary(const T& host) {
  const std::vector<std::byte> bytes = host.WriteAsBytes();
  auto copy = std::make_shared<T>();
  copy->ReadFromBytes(bytes);
  return copy;
}

}  // namespace zembrel::frame

// An element field, known by its member's own name.
#define ELEMENT(member) #member, member
