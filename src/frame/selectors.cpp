/*
 * Drives lists of clickable options kept under a child named "Options". Init gives each child
 * there an option component, and Wire links it to its selector before its callbacks are installed.
 * Those callbacks store the option in the selector's last-option fields and then run the
 * selector's own actions, so an action can read which option was used. The paged and scrolling
 * kinds keep this wiring and differ in RefreshLayout: one shows a window of the children, the
 * other resizes their parent to fit its grid.
 */
#include "frame/selectors.h"

#include <cmath>

#include "engine/canvas/layout_group.h"
#include "engine/canvas/scroller.h"
#include "engine/core/log.h"
#include "frame/res_loader.h"
#include "frame/scope.h"
#include "frame/tree_search.h"
#include "frame/ui_frame.h"

namespace zembrel::frame {

namespace {

constexpr std::string_view kOptions = "Options";

template <class Option>
void WireOption(Option& option) {
  // The option is recorded before Click runs, so a handler that calls GetSelectedIdx gets this
  // one: clicking the third child gives 2. waitingSelect is read after Click, so a handler that
  // changes it decides whether hasSelected goes up.
  option.click = [self = Ref<Option>(&option)] {
    self->SaveOptionInfo();
    const Ref<UiSelect> select = self->uiSelect;
    if (!select) return;
    if (select->Click) select->Click();
    if (select->waitingSelect) UiFrame::Its().hasSelected = true;
  };
  option.downAnim = [self = Ref<Option>(&option)] {
    self->SaveOptionInfo();
    if (self->uiSelect && self->uiSelect->OptionAnimDown) self->uiSelect->OptionAnimDown();
  };
  // Release records nothing: the selector's fields still name the option last pressed or clicked.
  option.upAnim = [self = Ref<Option>(&option)] {
    if (self->uiSelect && self->uiSelect->OptionAnimUp) self->uiSelect->OptionAnimUp();
  };
}

Ref<UiBtn> ButtonOn(Object& object) {
  const Ref<UiBtn> existing = object.Get<UiBtn>();
  return existing ? existing : object.Add<UiBtn>();
}

}  // namespace

ZEMBREL_COMPONENT(UiSelect);

void UiSelect::Describe(Fields<UiSelect>& f) {
  f.Base<AutoUI>().Add(FIELD(useExOption)).Add(FIELD(deleteOptionsWhenOff)).Add(FIELD(option)).Add(FIELD(enableSelect));
}

// A successful search is kept for later calls, while a failed one throws and is tried again on the
// next call.
Ref<Object> UiSelect::GetOptionsParent() const {
  if (!optionsParent) optionsParent = FindUnder(GetObject(), kOptions);
  if (!optionsParent) throw InvalidOperation("The selector " + GetObject().Path() + " has no child \"Options\"");
  return optionsParent;
}

// The link must be set before TryInit, because an option without a selector reports itself as
// disabled and its callbacks have nothing to forward to.
void UiSelect::Wire(UiBtn& button) {
  if (auto* plain = dynamic_cast<UiOption*>(&button)) {
    plain->uiSelect = Ref<UiSelect>(this);
  } else if (auto* extended = dynamic_cast<UiOptionEx*>(&button)) {
    extended->uiSelect = Ref<UiSelect>(this);
  }
  button.TryInit();
}

// Replaces AutoUI::Init without calling it, so no layout pass is queued here; the paged and
// scrolling kinds queue theirs after calling this.
void UiSelect::Init() {
  for (const Ref<Object>& child : GetOptionsParent()->Children()) {
    if (useExOption) {
      Wire(*child->Add<UiOptionEx>());
    } else {
      Wire(*child->Add<UiOption>());
    }
  }
  // The default close hides the object at once. An action assigned over it takes on the hiding
  // too, since TurnOff itself only clears isON.
  AnimOff = [self = Ref<UiSelect>(this)] {
    if (self) self->GetObject().SetActive(false);
  };
  if (const Ref<Object> close = FindUnder(GetObject(), "Close")) {
    ButtonOn(*close)->click = [self = Ref<UiSelect>(this)] {
      if (self) self->TurnOff();
    };
  }
}

void UiSelect::TurnOn(bool triggerRefresh) {
  ActiveSelfAndAllParent(GetObject());
  // Set before Refresh and AnimOn so that both see the selector as on. AnimOn comes last and finds
  // the options already refilled.
  isON = true;
  if (triggerRefresh) DoRefresh();
  if (AnimOn) AnimOn();
}

void UiSelect::TurnOff() {
  isON = false;
  if (AnimOff) AnimOff();
}

void UiSelect::DoRefresh() {
  if (Refresh) Refresh();
  const Ref<Object> options = GetOptionsParent();
  // An enabled layout group places the options right away, whereas the "RefreshLayout" message
  // below waits for the end of the frame and may measure those positions.
  if (const Ref<LayoutGroup> layout = options->Get<LayoutGroup>(); layout && layout->IsEnabled()) ForceLayout(options);
  TryRefreshLayout(true, true, false);
  // Listed after Refresh, which may add or remove options. Later calls of AddOption or
  // RemoveOption do not reach this list until the next DoRefresh.
  uiOptions = options->GetAllInChildren<UiBtn>();
}

// Called from AutoUI::OnDisable, so the options go however the object came to be disabled, and
// Refresh has to fill them in again.
void UiSelect::OnDisableMore() {
  if (deleteOptionsWhenOff) RemoveAllOptions(true);
}

Ref<Object> UiSelect::AddOption() {
  const Ref<Object> added = ResLoader::CreateInstance(Prefab{option}, GetOptionsParent());
  Ref<UiBtn> button = added->Get<UiBtn>();
  // A template that already carries the wanted option type keeps its component. A plain UiBtn is
  // not enough, as it has no link to a selector.
  if (useExOption ? !added->Get<UiOptionEx>() : !added->Get<UiOption>()) {
    button = useExOption ? Ref<UiBtn>(added->Add<UiOptionEx>()) : Ref<UiBtn>(added->Add<UiOption>());
  }
  Wire(*button);
  return added;
}

Ref<Object> UiSelect::GetOption(int index) const { return GetOptionsParent()->Child(index); }

void UiSelect::VisitOptions(const std::function<void(int, Ref<Object>)>& visit) const {
  const std::vector<Ref<Object>> options = GetOptionsParent()->Children();
  for (int i = 0; i < static_cast<int>(options.size()); ++i) visit(i, options[i]);
}

void UiSelect::RemoveOption(int index) {
  ResLoader::DestroyInstance(GetOption(index), DestroyMode::InactiveAndNullParentThenDelete);
}

void UiSelect::RemoveAllOptions(bool immediately) { DeleteChildren(*GetOptionsParent(), false, immediately); }

int UiSelect::GetOptionsCount() const { return GetOptionsParent()->ChildCount(); }

ZEMBREL_COMPONENT(UiOption);

void UiOption::Init() { WireOption(*this); }

ZEMBREL_COMPONENT(UiOptionEx);

void UiOptionEx::Init() {
  WireOption(*this);
  // Only the start of a long press records the option; the two callbacks below rely on what it
  // stored.
  pressingStart = [self = Ref<UiOptionEx>(this)] {
    self->SaveOptionInfo();
    if (self->uiSelect && self->uiSelect->PressingStart) self->uiSelect->PressingStart();
  };
  pressing = [self = Ref<UiOptionEx>(this)] {
    if (self->uiSelect && self->uiSelect->Pressing) self->uiSelect->Pressing();
  };
  pressingEnd = [self = Ref<UiOptionEx>(this)] {
    if (self->uiSelect && self->uiSelect->PressingEnd) self->uiSelect->PressingEnd();
  };
}

ZEMBREL_COMPONENT(UiSelectPage);

void UiSelectPage::Describe(Fields<UiSelectPage>& f) { f.Base<UiSelect>().Add(FIELD(pageSize)); }

void UiSelectPage::Init() {
  // A missing page button is skipped, so either may be left out. Both share the options' press
  // animations but never call SaveOptionInfo, so turning a page leaves the last chosen option as
  // it was.
  const auto wire = [this](const char* name, void (UiSelectPage::*turn)()) {
    const Ref<Object> found = FindUnder(GetObject(), name);
    if (!found) return;
    const Ref<UiBtn> button = ButtonOn(*found);
    const Ref<UiSelectPage> self(this);
    button->click = [self, turn] {
      if (self) (self.Get()->*turn)();
    };
    button->downAnim = [self] {
      if (self && self->OptionAnimDown) self->OptionAnimDown();
    };
    button->upAnim = [self] {
      if (self && self->OptionAnimUp) self->OptionAnimUp();
    };
  };
  wire("PrevPage", &UiSelectPage::TurnToPreviousPage);
  wire("NextPage", &UiSelectPage::TurnToNextPage);
  UiSelect::Init();
  // currentPage starts at 0, and the pass queued here raises it to 1, which shows the first page.
  TryRefreshLayout(false, true, false);
}

std::vector<Ref<Object>> UiSelectPage::TurnToPage(int toPage) {
  const std::vector<Ref<Object>> options = GetOptionsParent()->Children();
  const int n = static_cast<int>(options.size());
  const int size = std::max(pageSize, 1);
  // Rounds up: 7 options at 3 a page give (7 - 1) / 3 + 1 = 3 pages, and page 3 runs from 6 to
  // min(9, 7) = 7, a single option. With no options totalPages and currentPage are both 0 and the
  // loop has nothing to visit.
  totalPages = n == 0 ? 0 : (n - 1) / size + 1;
  total = n;
  currentPage = std::min(std::max(toPage, 1), totalPages);
  const int first = size * (currentPage - 1);
  const int end = std::min(size * currentPage, n);
  std::vector<Ref<Object>> shown;
  for (int i = 0; i < n; ++i) {
    const bool visible = i >= first && i < end;
    options[i]->SetActive(visible);
    if (visible) shown.push_back(options[i]);
  }
  return shown;
}

ZEMBREL_COMPONENT(UiSelectScroll);

void UiSelectScroll::Describe(Fields<UiSelectScroll>& f) { f.Base<UiSelect>().Add(FIELD(scrollType)); }

void UiSelectScroll::Init() {
  UiSelect::Init();
  TryRefreshLayout(false, true, false);
}

void UiSelectScroll::RefreshLayout() {
  // An empty selector keeps its last size and scroll position.
  if (GetOptionsParent()->ChildCount() == 0) return;
  const Ref<Scroller> scroll = Get<Scroller>();
  if (scrollType == LayoutType::Vertical) {
    FitAlong(1);
    if (scroll) scroll->SetVerticalNormalizedPosition(0);
  } else {
    FitAlong(0);
    if (scroll) scroll->SetHorizontalNormalizedPosition(0);
  }
}

void UiSelectScroll::FitAlong(int axis) {
  Object& options = *GetOptionsParent();
  const Ref<GridLayout> grid = options.Get<GridLayout>();
  if (!grid) return LogError("UiSelectScroll Only Support GridLayout");
  const int across = 1 - axis;
  Vec2 size = options.SizeDelta();
  const Vec2 cell = grid->CellSize();
  const Vec2 spacing = grid->Spacing();
  const int count = options.ChildCount();
  // Cells of no width fit every option on one line; a grid with no room, or a step of none or less, one a line.
  const float room = (size[across] + spacing[across]) / (cell[across] + spacing[across]);
  // The negated test also catches a room that is not a number, which `room < 1` would let through
  // to the cast; comparing with count first keeps an infinite room out of it. A width of 320 with
  // cells of 100 and gaps of 10 gives 330 / 110 = 3 across, so 7 options need 3 lines.
  const int fit = !(room >= 1) ? 1 : room >= static_cast<float>(count) ? count : static_cast<int>(room);
  const int lines = (count + fit - 1) / fit;
  size[axis] = static_cast<float>(lines) * cell[axis] + static_cast<float>(lines - 1) * spacing[axis];
  options.SetSizeDelta(size);
}

}  // namespace zembrel::frame
