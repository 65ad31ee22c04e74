#include "frame/attr_host.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "frame/my_log.h"

namespace zembrel::frame {

namespace {

// The value types whose state a save can write and read.
template <class T, class F>
bool WithValue(Element& element, F&& act) {
  auto* holder = dynamic_cast<ElementValue<T>*>(&element);
  if (holder) act(*holder);
  return holder != nullptr;
}

template <class T>
Json HeldToJson(const Held<T>& value) {
  if (IsNullHeld<T>(value)) return nullptr;
  if constexpr (kPlainValue<T>) {
    return value;
  } else {
    return *value;
  }
}

template <class T>
Held<T> HeldFromJson(const Json& node) {
  if (node.is_null()) return Held<T>{};
  if constexpr (std::is_same_v<T, Json>) {
    return node;
  } else {
    return node.get<T>();
  }
}

template <class T>
bool WriteState(Element& element, Json& out) {
  return WithValue<T>(element, [&](ElementValue<T>& held) {
    out["Val"] = HeldToJson<T>(held.Val());
    if (auto* elm = dynamic_cast<Elm<T>*>(&element)) out["value"] = HeldToJson<T>(elm->Default());
  });
}

template <class T>
bool ReadState(Element& element, const Json& in) {
  return WithValue<T>(element, [&](ElementValue<T>& held) {
    if (const auto found = in.find("Val"); found != in.end()) held.SetVal(HeldFromJson<T>(*found));
    if (auto* elm = dynamic_cast<Elm<T>*>(&element)) {
      if (const auto found = in.find("value"); found != in.end()) elm->SetDefault(HeldFromJson<T>(*found));
    }
  });
}

Json StateOf(Element& element) {
  Json out = Json::object();
  const bool known = WriteState<bool>(element, out) || WriteState<int>(element, out) ||
                     WriteState<std::int64_t>(element, out) || WriteState<float>(element, out) ||
                     WriteState<std::string>(element, out) || WriteState<Json>(element, out);
  if (!known) out["Val"] = nullptr;
  return out;
}

void ReadStateInto(Element& element, const Json& in) {
  try {
    ReadState<bool>(element, in) || ReadState<int>(element, in) || ReadState<std::int64_t>(element, in) ||
        ReadState<float>(element, in) || ReadState<std::string>(element, in) || ReadState<Json>(element, in);
  } catch (const nlohmann::json::exception&) {
    // A value of the wrong kind leaves the element as it was, as a mismatched write does.
  }
}

}  // namespace

ElementFields AttrHost::Fields() {
  ElementFields fields;
  DescribeElements(fields);
  return fields;
}

void AttrHost::InitElementDict() {
  elements.clear();
  for (const ElementFields::Slot& slot : Fields().slots) {
    std::shared_ptr<Element> element = slot.get();
    if (!element) {
      element = slot.make();
      slot.set(element);
    }
    const auto same =
        std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.first == slot.name; });
    if (same != elements.end()) {
      same->second = element;
    } else {
      elements.emplace_back(slot.name, element);
    }
  }
}

std::shared_ptr<Element> AttrHost::GetElementByName(std::string_view name) const {
  for (const auto& [elementName, element] : elements) {
    if (elementName == name) return element;
  }
  return nullptr;
}

std::vector<std::string> AttrHost::GetContainedElementNames() const {
  std::vector<std::string> names;
  for (const auto& entry : elements) names.push_back(entry.first);
  return names;
}

std::string AttrHost::ElementsText() const {
  std::string text = "{\n";
  for (const auto& [name, element] : elements) text += name + " : " + element->ToString() + "   \n";
  return text + "\n}";
}

void AttrHost::ShowElements() const { MyLog::Info(ElementsText()); }

void AttrHost::AddElement(const std::string& name, std::shared_ptr<Element> newElement) {
  if (ContainElement(name)) {
    MyLog::Error("阻止覆盖已存在的同名属性：" + name);
    return;
  }
  elements.emplace_back(name, newElement);
  for (const ElementFields::Slot& slot : Fields().slots) {
    if (slot.name == name) {
      slot.set(newElement);
      break;
    }
  }
}

void AttrHost::RemoveElement(std::string_view name) {
  const auto found = std::find_if(elements.begin(), elements.end(), [&](const auto& e) { return e.first == name; });
  if (found == elements.end()) return;
  elements.erase(found);
  for (const ElementFields::Slot& slot : Fields().slots) {
    if (slot.name == name) {
      slot.set(nullptr);
      break;
    }
  }
}

void AttrHost::ReplaceElement(const std::string& name, std::shared_ptr<Element> newElement) {
  RemoveElement(name);
  AddElement(name, std::move(newElement));
}

void AttrHost::RemoveAll() {
  for (const ElementFields::Slot& slot : Fields().slots) slot.set(nullptr);
  elements.clear();
}

void AttrHost::ResetAll() {
  for (const auto& entry : elements) entry.second->Reset();
}

void AttrHost::ReleaseAll() {
  for (const auto& entry : elements) entry.second->Release();
}

void AttrHost::Init() {
  InitElementDict();
  SetMetadata();
}

void AttrHost::Refresh() {
  ResetAll();
  InitAttr();
  AfterAttrInited();
}

void AttrHost::Dispose() {
  ReleaseAll();
  AfterDisposed();
}

void AttrHost::LoadFromJObject(const Json& jo) {
  if (!jo.is_object()) return;
  const Table table = elements;
  for (const auto& [name, element] : table) {
    const auto member = jo.find(name);
    if (member != jo.end()) WhenAssignJTokenToElement(name, *member, *element);
  }
}

bool AttrHost::AssignJTokenToElementBasically(const Json& jToken, Element& element) {
  if (jToken.is_string()) {
    element.Set<std::string>(jToken.get<std::string>());
  } else if (jToken.is_number_float()) {
    element.Set<float>(jToken.get<float>());
  } else if (jToken.is_number_integer()) {
    if (jToken.is_number_unsigned()
            ? jToken.get<std::uint64_t>() <= std::numeric_limits<int>::max()
            : jToken >= std::numeric_limits<int>::min() && jToken <= std::numeric_limits<int>::max()) {
      element.Set<int>(jToken.get<int>());
    }
  } else if (jToken.is_boolean()) {
    element.Set<bool>(jToken.get<bool>());
  }
  return !element.IsNull();
}

void AttrHost::WhenAssignJTokenToElement(const std::string&, const Json& jToken, Element& element) {
  if (!AssignJTokenToElementBasically(jToken, element)) element.Set<Json>(jToken);
}

std::shared_ptr<AttrHost> AttrHost::GetCopied(bool deep) const {
  std::shared_ptr<AttrHost> copy = NewOfSameType();
  copy->isCopy = true;
  copy->TryInit();
  copy->RemoveAll();
  for (const auto& [name, element] : elements) copy->AddElement(name, deep ? element->GetCopied() : element);
  return copy;
}

void AttrHost::CopyValuesFrom(const AttrHost& another) {
  for (const auto& [name, theirs] : another.elements) {
    const std::shared_ptr<Element> mine = GetElementByName(name);
    if (mine && mine->ElmentType() == theirs->ElmentType()) ReplaceElement(name, theirs->GetCopied());
  }
}

std::string AttrHost::SaveToString() const {
  std::vector<std::string> leftOut = GetExcludedElementNamesForSave();
  for (const auto& [name, element] : elements) {
    const std::string kind = element->ElmentType();
    if (kind.find("Elm_Compute") != std::string::npos || kind.find("Elm_Custom") != std::string::npos) {
      leftOut.push_back(name);
    }
  }
  Json saved = Json::object();
  for (const ElementFields::Slot& slot : const_cast<AttrHost*>(this)->Fields().slots) {
    const std::shared_ptr<Element> element = slot.get();
    const bool excluded = std::find(leftOut.begin(), leftOut.end(), slot.name) != leftOut.end();
    saved[slot.name] = element && !excluded ? StateOf(*element) : Json(nullptr);
  }
  return saved.dump();
}

void AttrHost::ReadSaved(std::string_view str) {
  const Json saved = Json::parse(str, nullptr, false);
  if (saved.is_object()) {
    for (const ElementFields::Slot& slot : Fields().slots) {
      const auto member = saved.find(slot.name);
      if (member == saved.end() || !member->is_object()) continue;
      const std::shared_ptr<Element> element = slot.make();
      ReadStateInto(*element, *member);
      slot.set(element);
    }
  }
  InitElementDict();
  SetMetadata();
}

}  // namespace zembrel::frame
