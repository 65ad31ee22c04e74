#pragma once

#include <functional>
#include <string>
#include <vector>

#include "frame/buttons.h"
#include "frame/self_layout.h"

namespace zembrel::frame {

// The unit of an older-build screen: a row, column or grid of options below a child "Options", an optional "Close"
// button, and actions that its UI group binds by name ("UisLang_Click" for the selector "UisLang"). Each option
// reports its presses and clicks here, so the action can ask which option it was.
class UiSelect : public AutoUI {
 public:
  using Action = std::function<void()>;
  static void Describe(Fields<UiSelect>& f);

  void TurnOn(bool triggerRefresh = true);
  void TurnOff();
  // The bound refresh, a layout pass below it, and a fresh list of its buttons.
  void DoRefresh();

  // A copy of `option`, last under "Options".
  Ref<Object> AddOption();
  Ref<Object> GetOption(int index) const;
  void VisitOptions(const std::function<void(int, Ref<Object>)>& visit) const;
  void RemoveOption(int index);
  void RemoveAllOptions(bool immediately = false);
  int GetOptionsCount() const;
  // Throws `InvalidOperation` for a selector without one.
  Ref<Object> GetOptionsParent() const;
  int GetSelectedIdx() const { return lastOptionIndex; }
  Ref<Object> GetSelectedOption() const { return lastOptionRT; }

  bool useExOption = false;
  bool deleteOptionsWhenOff = false;
  Ref<Object> option;
  bool isON = false;
  bool enableSelect = true;
  bool waitingSelect = false;
  Ref<Object> lastOptionRT;
  int lastOptionIndex = -1;
  std::string lastOptionName;
  std::vector<Ref<UiBtn>> uiOptions;

  Action Refresh, Click, DoubleClick, PressingStart, Pressing, PressingEnd, OptionAnimDown, OptionAnimUp, AnimOn,
      AnimOff;

 protected:
  void Init() override;
  void OnDisableMore() override;

 private:
  void Wire(UiBtn& button);

  mutable Ref<Object> optionsParent;
};

// An option of a selector: it records itself as the last one chosen before the selector's actions run.
template <class Button>
class SelectorOption : public Button {
 public:
  Ref<UiSelect> uiSelect;
  void SaveOptionInfo() {
    if (!uiSelect) return;
    uiSelect->lastOptionRT = Ref<Object>(&this->GetObject());
    uiSelect->lastOptionIndex = this->GetObject().SiblingIndex();
    uiSelect->lastOptionName = this->GetObject().Name();
  }

 protected:
  bool IsEnabled() const override { return uiSelect && uiSelect->enableSelect; }
};

class UiOption : public SelectorOption<UiBtn> {
 protected:
  void Init() override;
};

// An option with a long press.
class UiOptionEx : public SelectorOption<UiBtnEx> {
 protected:
  void Init() override;
};

// Shows `pageSize` options at a time, turned by its children "PrevPage" and "NextPage".
class UiSelectPage : public UiSelect {
 public:
  static void Describe(Fields<UiSelectPage>& f);

  void TurnToPreviousPage() { TurnToPage(currentPage - 1); }
  void TurnToNextPage() { TurnToPage(currentPage + 1); }
  // Clamped to the pages there are; the options shown, in order.
  std::vector<Ref<Object>> TurnToPage(int toPage);
  void RefreshLayout() override { TurnToPage(currentPage); }

  int pageSize = 1;
  int currentPage = 0;
  int totalPages = 0;
  int total = 0;

 protected:
  void Init() override;
};

// A scroll area sized to its grid of options.
class UiSelectScroll : public UiSelect {
 public:
  static void Describe(Fields<UiSelectScroll>& f);
  void RefreshLayout() override;

  LayoutType scrollType = LayoutType::Vertical;

 protected:
  void Init() override;

 private:
  // Along the scroll's axis: as many rows (or columns) as the options need at the cells that fit across.
  void FitAlong(int axis);
};

}  // namespace zembrel::frame
