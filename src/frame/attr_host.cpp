#include "frame/attr_host.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "engine/core/errors.h"
#include "engine/core/json_depth.h"
#include "engine/core/log.h"
#include "frame/global.h"
#include "frame/my_log.h"

namespace zembrel::frame {

namespace {

// What a save writes of an element: its state where its value has a JSON form, else an empty value.
Json StateOf(const Element& element) {
  Json out = Json::object();
  if (!element.WriteJson(out)) out["Val"] = nullptr;
  return out;
}

void ReadStateInto(Element& element, const Json& in) {
  try {
    element.ReadJson(in);
  } catch (const nlohmann::json::exception&) {
    // A value of the wrong kind leaves the element as it was, as a mismatched write does, and so does a list or a
    // record that holds one anywhere.
  } catch (const InvalidArgument&) {
    // So does a number that the element cannot hold.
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
  // An element that no field holds has left the table, and the host its functions needed is let go with it.
  std::erase_if(origins, [&](const Origin& origin) {
    return std::ranges::none_of(elements, [&](const auto& entry) { return entry.second.get() == origin.first; });
  });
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

void AttrHost::ShowElements() const {
  std::string& text = Global::Its().stringBuilder;
  text.clear();
  text += "{\n";
  for (const auto& [name, element] : elements) text += name + " : " + element->ToString() + "   \n";
  text += "\n}";
  MyLog::Info(text);
}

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
  std::erase_if(origins, [&](const Origin& origin) { return origin.first == found->second.get(); });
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
  origins.clear();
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
    if (const std::optional<float> number = NumberAs<float>(jToken)) element.Set<float>(*number);
  } else if (jToken.is_number_integer()) {
    if (const std::optional<int> number = NumberAs<int>(jToken)) element.Set<int>(*number);
  } else if (jToken.is_boolean()) {
    element.Set<bool>(jToken.get<bool>());
  }
  return !element.IsNull();
}

void AttrHost::WhenAssignJTokenToElement(const std::string&, const Json& jToken, Element& element) {
  if (!AssignJTokenToElementBasically(jToken, element)) element.Set<Json>(jToken);
}

std::shared_ptr<const AttrHost> AttrHost::OriginOf(const Element* element) const {
  const auto found = std::ranges::find(origins, element, &Origin::first);
  return found != origins.end() ? found->second : weak_from_this().lock();
}

void AttrHost::KeepOrigin(const Element* element, std::shared_ptr<const AttrHost> origin) {
  // Its own functions need no holding, and holding itself would never let it go.
  if (origin && origin.get() != this) origins.emplace_back(element, std::move(origin));
}

std::shared_ptr<AttrHost> AttrHost::GetCopied(bool deep) const {
  std::shared_ptr<AttrHost> copy = NewOfSameType();
  copy->isCopy = true;
  copy->TryInit();
  copy->RemoveAll();
  for (const auto& [name, element] : elements) {
    std::shared_ptr<Element> copied = deep ? element->GetCopied() : element;
    copy->KeepOrigin(copied.get(), OriginOf(element.get()));
    copy->AddElement(name, std::move(copied));
  }
  return copy;
}

void AttrHost::CopyValuesFrom(const AttrHost& another) {
  // Walks its own list, which the replacements change when the other is this host.
  const Table table = another.elements;
  for (const auto& [name, theirs] : table) {
    const std::shared_ptr<Element> mine = GetElementByName(name);
    if (mine && mine->ElmentType() == theirs->ElmentType()) {
      std::shared_ptr<Element> copied = theirs->GetCopied();
      std::shared_ptr<const AttrHost> origin = another.OriginOf(theirs.get());
      RemoveElement(name);
      KeepOrigin(copied.get(), std::move(origin));
      AddElement(name, std::move(copied));
    }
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
    Json state = element && !excluded ? StateOf(*element) : Json(nullptr);
    // Within the saved object, the state must leave room for its own level, or the text would not load back.
    if (JsonDepth(state.dump(), kMaxJsonDepth) >= kMaxJsonDepth) {
      LogWarning("The element \"{}\" nests deeper than a saved host may; it is saved empty", slot.name);
      state = nullptr;
    }
    saved[slot.name] = std::move(state);
  }
  return saved.dump();
}

std::shared_ptr<AttrHost> AttrHost::CopiedByReflection() const {
  const std::shared_ptr<AttrHost> copy = NewOfSameType();
  copy->isCopy = true;
  copy->inited = inited;
  copy->refreshed = refreshed;
  copy->thisId = thisId;
  const ElementFields mine = const_cast<AttrHost&>(*this).Fields();
  const ElementFields theirs = copy->Fields();
  for (std::size_t i = 0; i < mine.slots.size(); ++i) {
    const std::shared_ptr<Element> element = mine.slots[i].get();
    theirs.slots[i].set(element ? element->GetDeepCopied() : nullptr);
  }
  for (const auto& [name, element] : elements) {
    // The field's copy stands for the element that the field holds, so that both keep being one.
    std::shared_ptr<Element> copied;
    for (std::size_t i = 0; i < mine.slots.size() && !copied; ++i) {
      if (mine.slots[i].name == name && mine.slots[i].get() == element) copied = theirs.slots[i].get();
    }
    copy->elements.emplace_back(name, copied ? copied : element->GetDeepCopied());
  }
  // Functions that the source's metadata gave may close over the source itself; the copy's own replace them. Without
  // a field for each, the metadata cannot run, and the copy holds on to the source instead. Functions that came from
  // another host's metadata stay as they were, and so does the hold on that host.
  const bool metadataRuns =
      std::ranges::all_of(theirs.slots, [](const ElementFields::Slot& slot) { return slot.get() != nullptr; });
  for (std::size_t i = 0; i < elements.size(); ++i) {
    std::shared_ptr<const AttrHost> origin = OriginOf(elements[i].second.get());
    if (!metadataRuns || origin.get() != this) copy->KeepOrigin(copy->elements[i].second.get(), std::move(origin));
  }
  if (metadataRuns) copy->SetMetadata();
  return copy;
}

std::vector<std::byte> AttrHost::WriteAsBytes() const {
  ByteWriter out;
  out.Put(inited);
  out.Put(refreshed);
  out.Put(thisId);
  out.Put(static_cast<std::uint64_t>(elements.size()));
  for (const auto& [name, element] : elements) {
    out.Put(name);
    out.Put(element->ElmentType());
    element->WriteBytes(out);
  }
  return out.Bytes();
}

void AttrHost::ReadFromBytes(std::span<const std::byte> bytes) {
  ByteReader in(bytes);
  isCopy = true;
  inited = in.Take<bool>();
  refreshed = in.Take<bool>();
  thisId = in.TakeText();
  RemoveAll();
  const ElementFields fields = Fields();
  for (auto count = in.Take<std::uint64_t>(); count > 0; --count) {
    const std::string name = in.TakeText();
    const std::string kind = in.TakeText();
    const auto slot = std::ranges::find(fields.slots, name, &ElementFields::Slot::name);
    std::shared_ptr<Element> element = slot == fields.slots.end() ? nullptr : slot->make();
    if (!element || element->ElmentType() != kind) {
      throw InvalidOperation("The element " + name + " (" + kind + ") has no field of its kind to be read into");
    }
    element->ReadBytes(in);
    slot->set(element);
    elements.emplace_back(name, element);
  }
  // A field whose element had been removed stays empty, and the metadata, which expects them all, is not set then.
  if (std::ranges::all_of(fields.slots, [](const ElementFields::Slot& slot) { return slot.get() != nullptr; })) {
    SetMetadata();
  }
}

void AttrHost::ReadSaved(std::string_view str) {
  // Too deep to walk is as damaged as no object at all: its values would be copied level by level.
  const Json saved = NestsTooDeeply(str) ? Json() : Json::parse(str, nullptr, false);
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
