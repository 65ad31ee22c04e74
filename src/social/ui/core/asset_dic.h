#pragma once

#include <algorithm>
#include <string_view>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/scene/fields.h"

namespace zembrel::social {

// The pictures that a player chooses from. Records store the name. Field: items.
class AssetDic {
 public:
  static void Describe(Fields<AssetDic>& f) { f.Add(FIELD(items)); }

  const std::vector<Sprite>& Items() const { return items; }
  // No sprite if none of them has that name.
  Sprite operator[](std::string_view name) const {
    const auto item = std::ranges::find(items, name, &Sprite::Name);
    return item == items.end() ? Sprite() : *item;
  }

 private:
  std::vector<Sprite> items;
};

using AvatarDic = AssetDic;
using FrameDic = AssetDic;
using ClanIconsDic = AssetDic;

}  // namespace zembrel::social
