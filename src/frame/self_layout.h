#pragma once

#include <functional>
#include <string_view>
#include <vector>

#include "engine/async/task.h"
#include "frame/life_cycle.h"

namespace zembrel {
class Text;
}

// Components that size and place their rectangles from their content when asked: on first enable, on request, or at
// the end of the frame. Each runs one pass until it is disabled again, unless it is marked `Must`. The message
// "RefreshLayout", sent down a tree, reaches every component that has a method of that name.
namespace zembrel::frame {

enum class LayoutType { Vertical = 0, Horizontal = 1 };
constexpr std::string_view EnumNames(LayoutType) { return "Vertical Horizontal"; }

class AutoUI : public MyMono {
 public:
  static void Describe(Fields<AutoUI>& f);

  // With `must`, refreshes this component (`onlySelf`) or everything below it; without, only the self-layout
  // components that have not had their pass. `delayUpdate` puts the passes off to the end of the frame.
  void TryRefreshLayout(bool must, bool delayUpdate, bool onlySelf);
  void BtnRefresh() { TryRefreshLayout(true, false, false); }
  virtual void RefreshLayout() {}

  bool Refreshed() const { return refreshed; }
  void SetRefreshed(bool value) { refreshed = value; }

  bool Must = false;

 protected:
  void Init() override { TryRefreshLayout(false, true, false); }
  virtual void OnEnableMore() {}
  virtual void OnDisableMore() {}

  void OnEnable() override {
    TryInit();
    OnEnableMore();
  }
  void OnDisable() override {
    refreshed = false;
    OnDisableMore();
  }

 private:
  void Schedule(std::function<void()> pass, bool delayUpdate);

  bool refreshed = false;
};

// Grows to enclose its children along one direction (10 with none), plus `longer`; with `fixTopOrLeft` its top or
// left edge stays put.
class AutoContentSize : public AutoUI {
 public:
  static void Describe(Fields<AutoContentSize>& f);
  void RefreshLayout() override;

  LayoutType direction = LayoutType::Vertical;
  float longer = 0;
  bool fixTopOrLeft = true;
};

// Sizes the cells and gaps of its grid so that `countInHorizontal` cells, each `lenRatioInHorizontal` gaps wide, fill
// the width exactly (and the same down the height), with gaps at both ends when the grid is centred on that axis.
class AutoGridLayout : public AutoUI {
 public:
  static void Describe(Fields<AutoGridLayout>& f);
  void RefreshLayout() override;

  bool keep = false;
  int countInHorizontal = 0;
  float lenRatioInHorizontal = 1;
  int countInVertical = 0;
  float lenRatioInVertical = 1;
};

// Takes its sprite's size in pixels times `lenEachPixel`.
class AutoImage : public AutoUI {
 public:
  static void Describe(Fields<AutoImage>& f);
  void RefreshLayout() override;

  float lenEachPixel = 1;
};

// Stands `gap` below (or right of) its previous sibling, and asks the next one to follow.
class AutoPos : public AutoUI {
 public:
  static void Describe(Fields<AutoPos>& f);
  void RefreshLayout() override;

  LayoutType direction = LayoutType::Vertical;
  float gap = 0;
};

// Shares its length among its children by weights, along its row or column layout.
class AutoScaleLayout : public AutoUI {
 public:
  static void Describe(Fields<AutoScaleLayout>& f);
  void RefreshLayout() override;

  std::vector<int> scales;
  float rate = 1;
};

// Takes its text's preferred height and/or width, plus `longer`.
class AutoText : public AutoUI {
 public:
  static void Describe(Fields<AutoText>& f);
  void RefreshLayout() override;

  bool controllHeight = false;
  bool controllWidth = false;
  float longer = 0;

 private:
  Ref<Text> _richText;
};

}  // namespace zembrel::frame
