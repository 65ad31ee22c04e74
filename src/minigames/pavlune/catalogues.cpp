/*
 * Turns the catalogues' lists into tables by name at Init and answers lookups from them; item
 * templates are the exception, loaded when first asked for. A click sound goes from its button to
 * the audio catalogue's table and on to the host's audio manager. The alias list groups items
 * under a shared name, and its own table leads from that name to the group's default item.
 */
#include "minigames/pavlune/catalogues.h"
#include "minigames/pavlune/quote_helper.h"

#include "engine/canvas/button.h"
#include "engine/core/log.h"
#include "engine/core/shared.h"
#include "engine/scene/scene.h"
#include "engine/scene/templates.h"

namespace zembrel::pavlune {

ZEMBREL_COMPONENT(TemplateCenter_Pavlune);
ZEMBREL_COMPONENT(SpriteCenter_Pavlune);
ZEMBREL_COMPONENT(AudioCenter_Pavlune);
ZEMBREL_COMPONENT(Pavlune_ClickAudio);
ZEMBREL_COMPONENT(ItemAliasSO);
ZEMBREL_COMPONENT(ItemAliasManager);
ZEMBREL_COMPONENT(LevelManagerData);

namespace {

// The part after the scope: "pavlune.ThreeMatch" is the effect "ThreeMatch".
std::string ShortName(const std::string& name) {
  // The last dot counts, so "a.b.Spark" also gives "Spark"; a name without a dot is returned
  // whole.
  const auto dot = name.rfind('.');
  return dot == std::string::npos ? name : name.substr(dot + 1);
}

template <class Table, class Value>
void InsertStrictly(Table& table, const std::string& name, Value value, std::string_view what) {
  // emplace refuses a name that is already in the table. A second Init therefore throws as well,
  // unless ClearDic has emptied the table in between.
  if (!table.emplace(name, std::move(value)).second) {
    throw InvalidArgument(fmt::format("two {} are named \"{}\"; give each its own name", what, name));
  }
}

}  // namespace

void TemplateCenter_Pavlune::Describe(Fields<TemplateCenter_Pavlune>& f) {
  f.Add(FIELD(itemAssetRefs)).Add(FIELD(itemTemplatePrefix)).Add(FIELD(VFXTemplates));
}

void TemplateCenter_Pavlune::Init() {
  // The short name is the key and the full name the value, because callers look an effect up by
  // the one and instantiate it by the other.
  for (const std::string& name : VFXTemplates) _VFXTemplateDic.emplace(ShortName(name), name);
}

// Tries the loaded templates, then the asset references, then the game's bundle. The name is taken
// by value because the coroutine still needs it after a load has suspended it.
Task<Ref<Object>> TemplateCenter_Pavlune::GetItemTemplate(std::string name) {
  if (const auto found = _itemTemplateDic.find(name); found != _itemTemplateDic.end() && found->second) {
    co_return found->second;
  }
  for (services::AssetRef& reference : itemAssetRefs) {
    if (reference.AssetName() != name) continue;
    const auto loaded = co_await reference.AsyncLoad<Ref<Object>>();
    // A failed load leaves the loop but not the method: the game's bundle is still tried, though
    // no further reference is.
    if (!loaded) break;
    // Two requests for one name may be loading at once; emplace keeps the template that arrives
    // first, and both requests return that one.
    _itemTemplateDic.emplace(name, loaded);
    co_return _itemTemplateDic[name];
  }
  // Item templates that ship in the game's own bundle are found by name.
  if (const std::string full = itemTemplatePrefix + name;
      !itemTemplatePrefix.empty() && Shared<Templates>().Has(full)) {
    _itemTemplateDic[name] = Shared<Templates>().Prototype(full);
    co_return _itemTemplateDic[name];
  }
  for (const services::AssetRef& reference : itemAssetRefs) {
    const std::string assetPath = reference.AssetPath();
    if (assetPath.find(name) != std::string::npos) LogError("TemplateCenter_Pavlune GetItemTemplate {}", assetPath);
  }
  LogError("TemplateCenter_Pavlune GetItemTemplate {} not found", name);
  co_return nullptr;
}

void TemplateCenter_Pavlune::ClearDic() {
  LogError("TemplateCenter_Pavlune ClearDic");
  _VFXTemplateDic.clear();
  _itemTemplateDic.clear();
  // The table lets go of its templates before the assets behind them are released.
  for (services::AssetRef& reference : itemAssetRefs) reference.Release();
}

void SpriteCenter_Pavlune::Describe(Fields<SpriteCenter_Pavlune>& f) { f.Add(FIELD(itemIcons)).Add(FIELD(uiIcons)); }

void SpriteCenter_Pavlune::Init() {
  // Each list has a table of its own, so an item icon and an interface picture may share a name.
  for (const Sprite& sprite : itemIcons) InsertStrictly(_itemIconDic, sprite.Name(), sprite, "item icons");
  for (const Sprite& sprite : uiIcons) InsertStrictly(_uiIconDic, sprite.Name(), sprite, "interface pictures");
}

Sprite SpriteCenter_Pavlune::UIIcon(const std::string& name) const {
  if (const auto found = _uiIconDic.find(name); found != _uiIconDic.end()) return found->second;
  LogError("SpriteCenter_Pavlune has no interface picture \"{}\"", name);
  return {};
}

void SpriteCenter_Pavlune::ClearDic() {
  _uiIconDic.clear();
  _itemIconDic.clear();
}

void AudioCenter_Pavlune::Describe(Fields<AudioCenter_Pavlune>& f) { f.Add(FIELD(audioClips)); }

void AudioCenter_Pavlune::Init() {
  for (const std::string& name : audioClips) InsertStrictly(_audioClipDic, name, shell::ClipId(name), "sounds");
}

void AudioCenter_Pavlune::ClearDic() { _audioClipDic.clear(); }

void AudioCenter_Pavlune::PlaySfx(const std::string& name) const {
  const auto found = _audioClipDic.find(name);
  if (found == _audioClipDic.end()) {
    LogError("AudioCenter_Pavlune has no sound \"{}\"", name);
    return;
  }
  // Without an audio manager the sound is skipped without a log, unlike an unknown name.
  if (auto* audio = FindShared<shell::IAudioManager>()) audio->PlaySfx(found->second);
}

void Pavlune_ClickAudio::Describe(Fields<Pavlune_ClickAudio>& f) { f.Add(FIELD(audioName)); }

void Pavlune_ClickAudio::OnCreate() {
  // On an object without a button nothing is subscribed, and the sound plays only when PlayAudio
  // is called directly.
  if (const auto button = Get<Button>()) button->onClick.Subscribe(this, [this] { PlayAudio(); });
}

void Pavlune_ClickAudio::PlayAudio() {
  if (audioName.empty()) return;
  // Looked up at each click instead of being held, so a click while no catalogue is registered
  // does nothing.
  if (auto* audioCenter = Service<AudioCenter_Pavlune>()) {
    audioCenter->PlaySfx(audioName);
  }
}

void AliasEntry::Describe(Fields<AliasEntry>& f) { f.Add(FIELD(item)).Add(FIELD(itemName)).Add(FIELD(isDefault)); }

void ItemAliasSO::Describe(Fields<ItemAliasSO>& f) { f.Add(FIELD(aliasList)); }

void ItemAliasSO::Init() {
  // Emptied first, so Init can run again after aliasList has changed.
  defaultItemsDic.clear();
  std::set<std::string> withDefault;
  for (const AliasEntry& entry : aliasList) {
    if (!entry.isDefault) continue;
    if (defaultItemsDic.contains(entry.itemName)) {
      LogError("Multiple default items found with the name '{} => {}'.", entry.itemName,
               entry.item ? entry.item->ItemName() : "");
      // The default listed first keeps the alias.
      continue;
    }
    defaultItemsDic.emplace(entry.itemName, entry.item);
    withDefault.insert(entry.itemName);
  }
  // A second pass is needed because a default may stand after other entries of its alias.
  for (const AliasEntry& entry : aliasList) {
    if (!withDefault.contains(entry.itemName)) LogError("No default item found for the name '{}'.", entry.itemName);
  }
}

// Matches by item name, not by object, so another instance of the same item finds the entry.
// Entries without an item are passed over.
const AliasEntry* ItemAliasSO::FindEntry(const Item_MorvaneEditor& item) const {
  for (const AliasEntry& entry : aliasList) {
    if (entry.item && entry.item->ItemName() == item.ItemName()) return &entry;
  }
  return nullptr;
}

std::string ItemAliasSO::GetItemName(const Item_MorvaneEditor& item) const {
  const AliasEntry* entry = FindEntry(item);
  return entry ? entry->itemName : item.ItemName();
}

Ref<Item_MorvaneEditor> ItemAliasSO::GetDefaultItem(const Item_MorvaneEditor& item) const {
  // The item leads to its alias and the alias to the default: if "appleRed" and "appleGreen" share
  // the alias "apple" and the green one is the default, both give the green one. An item without
  // an entry is looked up under its own name.
  const std::string alias = GetItemName(item);
  if (const auto found = defaultItemsDic.find(alias); found != defaultItemsDic.end()) return found->second;
  LogInfo("No default item found for the name '{}'.", alias);
  return nullptr;
}

void ItemAliasSO::AddAlias(Ref<Item_MorvaneEditor> item, std::string alias) {
  // An item that is already listed keeps its first alias, and a null item is ignored.
  if (!item || FindEntry(*item)) return;
  // The new entry is no default, so the table of defaults stays valid. Growing the list can move
  // its entries, so a pointer from FindEntry must not be kept across this call.
  aliasList.push_back({.item = item, .itemName = std::move(alias), .isDefault = false});
}

void ItemAliasManager::Describe(Fields<ItemAliasManager>& f) { f.Add(FIELD(itemAlias)); }

void LevelEntry::Describe(Fields<LevelEntry>& f) {
  f.Add(FIELD(index)).Add(FIELD(levelName)).Add(FIELD(levelPath)).Add(FIELD(dateAdded)).Add(FIELD(isLocked));
}

void LevelManagerData::Describe(Fields<LevelManagerData>& f) { f.Add(FIELD(folderPaths)).Add(FIELD(levelEntries)); }

}  // namespace zembrel::pavlune
