#pragma once

#include <string>
#include <vector>

#include "engine/canvas/recycling_list.h"
#include "engine/core/math.h"

namespace zembrel::social {

struct MyListItemModel {
  Color color;
  std::string title;
};

// A developer's bench for the recycling list: 100 rows, each with a "BackgroundImage" and a "TitleText". The key D
// plays a random rank-up, and P walks row 16 to the top.
class BasicListAdapt : public RecyclingList {
 public:
  const std::vector<MyListItemModel>& Items() const { return data.List(); }
  Task<> RetrieveDataAndUpdate(int count);
  void AddItemsAt(int index, const std::vector<MyListItemModel>& items) { data.InsertItems(index, items); }
  void RemoveItemsFrom(int index, int count) { data.RemoveItems(index, count); }
  void SetItems(std::vector<MyListItemModel> items) { data.ResetItems(std::move(items)); }
  // Walks the lower of the two rows up to the other's place.
  Task<> SwapItemsWithAnimation(int sourceIndex, int targetIndex, float delayBetweenSteps);

 private:
  void OnFirstFrame() override;
  void UpdateViewsHolder(RowHolder& holder) override;

  Task<> OnKey(std::string key);
  Task<> PlayRandomRankUp();
  Task<> PlayWalk();
  void Mark(int index) const;

  ListData<MyListItemModel> data{this};
  bool isPlaying = false;
};

}  // namespace zembrel::social
