#pragma once

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/assets/sprite.h"
#include "minigames/pavlune/level_objects.h"
#include "minigames/pavlune/scope.h"
#include "services/assets/asset_ref.h"
#include "shell/audio/audio_manager.h"

// The game's lookups from a name to an asset, its item aliases and the order of its levels. The catalogues are loaded
// by the entry, registered in the game's locator, filled by `Init` and emptied by `ClearDic` at exit.
namespace zembrel::pavlune {

// Item templates, loaded on demand and then kept until `ClearDic`, and the effect templates by name.
class TemplateCenter_Pavlune : public Component {
 public:
  static void Describe(Fields<TemplateCenter_Pavlune>& f);

  // Of two effects of one name, the first counts.
  void Init();
  // Null, with error logs that name near misses, when no reference carries the name or its load fails.
  Task<Ref<Object>> GetItemTemplate(std::string name);
  const std::map<std::string, std::string>& GetVFXTemplateDic() const { return _VFXTemplateDic; }
  // Empties both tables and releases the item templates, so a later lookup loads afresh.
  void ClearDic();

  std::vector<services::AssetRef> itemAssetRefs;
  // Where item templates of the game's bundle are found by name ("pavlune."), after `itemAssetRefs`.
  std::string itemTemplatePrefix;
  // Template names (in the game's scope); an effect's name is its template's name without the scope.
  std::vector<std::string> VFXTemplates;

 private:
  std::map<std::string, Ref<Object>> _itemTemplateDic;
  std::map<std::string, std::string> _VFXTemplateDic;
};

// Item icons and interface pictures by name.
class SpriteCenter_Pavlune : public Component {
 public:
  static void Describe(Fields<SpriteCenter_Pavlune>& f);

  // Throws `InvalidArgument` for two sprites of one name.
  void Init();
  const std::unordered_map<std::string, Sprite>& GetItemIconDic() const { return _itemIconDic; }
  const std::unordered_map<std::string, Sprite>& GetUIIconDic() const { return _uiIconDic; }
  // The interface picture of that name; an empty sprite, with a log, when there is none.
  Sprite UIIcon(const std::string& name) const;
  void ClearDic();

  std::vector<Sprite> itemIcons;
  std::vector<Sprite> uiIcons;

 private:
  std::unordered_map<std::string, Sprite> _itemIconDic;
  std::unordered_map<std::string, Sprite> _uiIconDic;
};

// The game's sounds by name.
class AudioCenter_Pavlune : public Component {
 public:
  static void Describe(Fields<AudioCenter_Pavlune>& f);

  // Throws `InvalidArgument` for two clips of one name.
  void Init();
  const std::unordered_map<std::string, shell::ClipId>& GetAudioClipDic() const { return _audioClipDic; }
  void ClearDic();
  // Plays the clip of that name through the host's sound effects; an unknown name plays nothing and is logged.
  void PlaySfx(const std::string& name) const;

  // Names of sounds, each found in the game's bundle as sound/<name>.wav or among the host's clips.
  std::vector<std::string> audioClips;

 private:
  std::unordered_map<std::string, shell::ClipId> _audioClipDic;
};

// Plays a named sound of the game's catalogue on every click of the button on its object.
class Pavlune_ClickAudio : public Component {
 public:
  static void Describe(Fields<Pavlune_ClickAudio>& f);

  void PlayAudio();

  std::string audioName;

 private:
  void OnCreate() override;
};

struct AliasEntry {
  static void Describe(Fields<AliasEntry>& f);

  Ref<Item_MorvaneEditor> item;
  std::string itemName;
  bool isDefault = false;
};

// Several drawings of one kind of item share an alias (the item's id); one of them is the group's default drawing,
// shown on the slot bar.
class ItemAliasSO : public Component {
 public:
  static void Describe(Fields<ItemAliasSO>& f);

  // Builds the table of defaults; logs two defaults of one alias, and each entry of an alias without one.
  void Init();
  // The alias of the first entry whose item has the same name; else the item's own name.
  std::string GetItemName(const Item_MorvaneEditor& item) const;
  // Null, with a log, for an alias without a default.
  Ref<Item_MorvaneEditor> GetDefaultItem(const Item_MorvaneEditor& item) const;
  const std::map<std::string, Ref<Item_MorvaneEditor>>& GetDefaultItemsDic() const { return defaultItemsDic; }
  void AddAlias(Ref<Item_MorvaneEditor> item, std::string alias);

  std::vector<AliasEntry> aliasList;

 private:
  const AliasEntry* FindEntry(const Item_MorvaneEditor& item) const;

  std::map<std::string, Ref<Item_MorvaneEditor>> defaultItemsDic;
};

// Holds the alias table beside the play engine.
class ItemAliasManager : public Component {
 public:
  static void Describe(Fields<ItemAliasManager>& f);

  Ref<ItemAliasSO> ItemAlias() const { return itemAlias; }
  void Init() {
    if (itemAlias) itemAlias->Init();
  }

  Ref<ItemAliasSO> itemAlias;
};

struct LevelEntry {
  static void Describe(Fields<LevelEntry>& f);

  float index = 0;
  // The asset name of the level's template.
  std::string levelName;
  std::string levelPath;
  std::string dateAdded;
  bool isLocked = false;
};

// The levels in the order of play; the player's real level is a position in `levelEntries`.
class LevelManagerData : public Component {
 public:
  static void Describe(Fields<LevelManagerData>& f);

  std::vector<std::string> folderPaths;
  std::vector<LevelEntry> levelEntries;
};

}  // namespace zembrel::pavlune
