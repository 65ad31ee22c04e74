#pragma once

#include <string>

// The packs that the purchase pop-ups sell. The pusher fixes the price and the size; the pop-up only shows and sells.
namespace zembrel::droviq {

// The boosters chosen before a level, paid for with the social currency.
enum class BoosterType { ExtraTime = 0, Lightning = 1 };

struct BoosterInputParameter {
  int Cost = 0;
  int ItemCount = 0;
  std::string ItemName;  // A key of the host's dictionary.
  std::string IconName;  // A name of the sprite catalogue's UI icons.
  BoosterType Type = BoosterType::ExtraTime;

  bool operator==(const BoosterInputParameter&) const = default;
};

// The boosters of the in-level bar, paid for with coins.
enum class InGameItemType { Magnet = 0, Undo = 1, Shuffle = 2, Freeze = 3 };

struct InGameItemInputParameter {
  std::string ItemName;  // A key of the game's own dictionary.
  std::string IconName;
  int ItemCount = 0;
  int Cost = 0;
  InGameItemType Type = InGameItemType::Magnet;

  bool operator==(const InGameItemInputParameter&) const = default;
};

}  // namespace zembrel::droviq
