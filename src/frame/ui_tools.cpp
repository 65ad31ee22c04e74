/*
 * Places and dresses UI objects. Screen and world points are turned into local positions under a
 * UI parent, and small builders add backgrounds, click handlers, red dots, link handling and
 * sorting to objects the caller already has. The state kept between calls is the list of UI
 * objects that follow a world object and the one that follows the cursor. RefreshSingleton empties
 * both and hooks Step to the update clock, and from then on PlaceFollowers moves them through the
 * same alignment code that the direct calls use.
 */
#include "frame/ui_tools.h"

#include <memory>
#include <utility>
#include "frame/deferred_actions.h"

#include "engine/canvas/camera.h"
#include "engine/canvas/graphic.h"
#include "engine/canvas/image.h"
#include "engine/canvas/input.h"
#include "engine/canvas/scroll_view.h"
#include "engine/canvas/scroller.h"
#include "engine/canvas/text.h"
#include "engine/render/text/markup.h"
#include "engine/render/viewport.h"
#include "frame/activing.h"
#include "frame/buttons.h"
#include "frame/global.h"
#include "frame/i18n.h"
#include "frame/logic_input.h"
#include "frame/res_loader.h"
#include "frame/self_layout.h"
#include "frame/tree_search.h"
#include "frame/ui_frame.h"
#include "ui/sprite_rows.h"

namespace zembrel::frame {

namespace {

// Stands in for the safe area's size when the frame has no UI parent to measure.
constexpr Vec2 kScreen{1080, 1920};
// Far larger than the reference screen, because the background is placed at the target's position,
// which may be well away from the middle of the screen.
constexpr float kBackgroundSize = 10000;

Ref<Object> CanvasObject() { return Global::Its().GameObjectFromPool("Canvas"); }

// The "PureBg" template of the resources when there is one, else a plain image of that name.
Ref<Object> Background(Object& targetUI, Color color) {
  // The background becomes a sibling of the target. A target without a parent has no sibling level
  // to use, so the background goes below the target itself.
  const Ref<Object> parent = targetUI.Parent();
  Object& under = parent ? *parent : targetUI;
  Ref<Image> image;
  if (const Prefab prefab = ResLoader::Its().GetPrefab("UiThing", "PureBg")) {
    image = ResLoader::CreateInstance(prefab, Ref<Object>(&under))->GetOrAdd<Image>();
  } else {
    image = UiTools::CreateImgUnder(under, "PureBg");
  }
  Object& background = image->GetObject();
  // Taking the target's own index among its siblings puts the background just before it, so the
  // target stays in front and can still be tapped.
  background.SetSiblingIndex(targetUI.SiblingIndex());
  image->SetColor(color);
  background.SetLocalPosition(targetUI.LocalPosition());
  background.SetSizeDelta({kBackgroundSize, kBackgroundSize});
  // Keeps a tap on the background from also reaching what lies behind it.
  UiTools::BlockClickPropagation(background);
  return Ref<Object>(&background);
}

constexpr std::string_view kLinkOpen = "<link=";
constexpr std::string_view kLinkClose = "</link>";

// A link of a text with markup: its id, and the characters [begin, end) that it spans once the tags are gone.
struct LinkSpan {
  std::string id;
  int begin;
  int end;
};

// Offsets are counted by the markup reader itself on the text before each tag, so they are those of the label's
// layout whatever other tags stand in between.
std::vector<LinkSpan> LinkSpans(std::string_view text) {
  // Gives the length of the visible text that precedes a raw offset, by reading the markup of that
  // prefix again. In "Go <link=a>here</link>" the opening tag ends at raw offset 11 and the
  // closing one starts at 15, which gives 3 and 7, the span of "here".
  const auto shown = [&](std::size_t rawEnd) {
    return static_cast<int>(ParseMarkup(text.substr(0, rawEnd), 1).text.size());
  };
  std::vector<LinkSpan> spans;
  for (std::size_t at = 0;;) {
    const std::size_t open = text.find(kLinkOpen, at);
    // A failed search passes npos on to the next step, so the single test below covers a missing
    // opening tag, a missing '>' and a missing closing tag. An unfinished link ends the scan and
    // the spans found before it are kept.
    const std::size_t idEnd = open == std::string_view::npos ? open : text.find('>', open);
    const std::size_t close = idEnd == std::string_view::npos ? idEnd : text.find(kLinkClose, idEnd);
    if (close == std::string_view::npos) break;
    std::string_view id = text.substr(open + kLinkOpen.size(), idEnd - open - kLinkOpen.size());
    // The id may be written with or without double quotes, and both forms give the same id. The
    // length test keeps a lone quote from being taken for both an opening and a closing one.
    if (id.size() >= 2 && id.front() == '"' && id.back() == '"') id = id.substr(1, id.size() - 2);
    spans.push_back({std::string(id), shown(idEnd + 1), shown(close)});
    // Going on after the closing tag means links are read one after another, never nested.
    at = close + kLinkClose.size();
  }
  return spans;
}

}  // namespace

// Returns the move that takes an object from being centred on a point to lying beside it, by half
// its size on each axis. The pivot isn't looked at, so an edge or corner meets the point exactly
// only when the pivot is in the middle. Types without a case of their own, 5 among them, leave the
// object centred.
Vec2 AlignShift(int alignType, Vec2 size, Vec2 screenPoint, Vec2 screen) {
  const float w = size.x / 2;
  const float h = size.y / 2;
  switch (alignType) {
    // Picks the side by the point's place on the screen, so that the object extends towards the
    // middle. For a size of 200 by 100 and the point (900, 300) on a 1080 by 1920 screen, the
    // middle is (540, 960) and the shift is (-100, 50).
    case 0: {
      const Vec2 middle(std::floor(screen.x / 2), std::floor(screen.y / 2));
      return {screenPoint.x > middle.x ? -w : w, screenPoint.y > middle.y ? -h : h};
    }
    case 1: return {w, -h};
    case 2: return {0, -h};
    case 3: return {-w, -h};
    case 4: return {w, 0};
    case 6: return {-w, 0};
    case 7: return {w, h};
    case 8: return {0, h};
    case 9: return {-w, h};
    default: return {0, 0};
  }
}

// Followers from before the refresh are dropped. If the canvas or the clock is absent, no update
// action is added here, and followers then move only when they are set or when
// RefreshUiThingFollowPos is called.
void UiTools::RefreshSingleton() {
  follows.clear();
  uiFollowCursor = {};
  const Ref<Activing> clock = Activing::Its();
  if (const Ref<Object> canvas = CanvasObject(); canvas && clock) {
    // The action captures nothing and looks the singleton up on each run, so it does no harm if it
    // outlives the tools.
    clock->AddUpdateAction("UiTools", canvas, [] {
      if (UiTools::Exists()) UiTools::Its().Step();
    });
  }
}

// Converts the point into the parent's space, since that is where the local position is measured;
// without a parent the screen point is used as it is. The shift and `offset` are then added in
// local units, while the choice of side for type 0 is made in screen units. A negative `alignType`
// skips the shift, and z always becomes 0.
void UiTools::AlignUiToScreenPos(Object& targetUI, Vec2 screenPos, int alignType, Vec2 offset) {
  const Ref<Object> parent = targetUI.Parent();
  Vec2 uiPos = parent ? ScreenToLocal(*parent, screenPos) : screenPos;
  // The screen has the window's shape, so its middle is not the reference screen's on a taller or wider window.
  if (alignType >= 0) uiPos += AlignShift(alignType, targetUI.Size(), screenPos, ScreenSize());
  targetUI.SetLocalPosition(Vec3(uiPos + offset, 0));
}

void UiTools::AlignUiToWorld2Pos(Object& targetUI, Vec2 worldPos, int alignType, Vec2 offset) {
  AlignUiToScreenPos(targetUI, World2ToScreenPos(worldPos), alignType, offset);
}

void UiTools::AlignUiToUi(Object& uiAlign, const Object& uiRefer, int alignType) {
  AlignUiToScreenPos(uiAlign, ScreenPosition(uiRefer), alignType, {0, 0});
}

// Entries are matched by the UI object's name, not its identity, so a newly made object with the
// same name takes over the entry of the older one. An empty `whichObject` is stored too, and the
// UI object then stays where it is. When there is a target, the object is placed at once instead
// of waiting for the next step.
void UiTools::SetUiThingFollowGameObject(const Ref<Object>& targetUI, const Ref<Object>& whichObject, int alignType,
                                         Vec2 offset) {
  if (!targetUI) return;
  // Walking from the back keeps the indexes still to be visited valid when a dead entry is erased.
  for (int i = static_cast<int>(follows.size()) - 1; i >= 0; --i) {
    if (!follows[i].ui) {
      follows.erase(follows.begin() + i);
      continue;
    }
    if (follows[i].ui->Name() == targetUI->Name()) {
      follows[i] = {targetUI, whichObject, alignType, offset};
      if (whichObject)
        AlignUiToScreenPos(*targetUI, World3ToScreenPos(whichObject->WorldPosition()), alignType, offset);
      return;
    }
  }
  follows.push_back({targetUI, whichObject, alignType, offset});
  if (whichObject) AlignUiToScreenPos(*targetUI, World3ToScreenPos(whichObject->WorldPosition()), alignType, offset);
}

// Compares the object itself, unlike the setter, so an object whose entry was taken over by a
// namesake cancels nothing.
void UiTools::CancelUiThingFollowGameObject(const Ref<Object>& targetUI) {
  const auto found = std::find_if(follows.begin(), follows.end(), [&](const Follow& f) { return f.ui == targetUI; });
  if (found != follows.end()) follows.erase(found);
}

// Moves each active follower that has a live target; inactive ones keep their entry and catch up
// once they are active again. The cursor's follower is moved whether it is active or not.
void UiTools::PlaceFollowers(bool dropOneDead) {
  int dead = -1;
  for (int i = 0; i < static_cast<int>(follows.size()); ++i) {
    const Follow& follow = follows[i];
    if (!follow.ui) {
      dead = i;
    } else if (follow.ui->IsActive() && follow.target) {
      AlignUiToScreenPos(*follow.ui, World3ToScreenPos(follow.target->WorldPosition()), follow.alignType,
                         follow.offset);
    }
  }
  // Erasing waits until the loop is over, as it would shift the entries being walked. One entry
  // goes per call, the last dead one: with dead entries at 1 and 4, this call drops 4 and the next
  // drops 1.
  if (dropOneDead && dead >= 0) follows.erase(follows.begin() + dead);
  if (uiFollowCursor) AlignUiToScreenPos(*uiFollowCursor, Shared<Input>().PointerPosition(), alignTypeFollowCursor);
}

void UiTools::Step() { PlaceFollowers(true); }
// Brings positions up to date between steps without changing the list.
void UiTools::RefreshUiThingFollowPos() { PlaceFollowers(false); }

void UiTools::SetUiThingFollowCursor(const Ref<Object>& targetUI, int alignType) {
  uiFollowCursor = targetUI;
  alignTypeFollowCursor = alignType;
}

// Hands back the object that was following, or none, so that the caller can hide or destroy it.
Ref<Object> UiTools::CancelUiThingFollowCursor() { return std::exchange(uiFollowCursor, {}); }

// A flat world point is taken to lie on the plane z = 0.
Vec2 UiTools::World2ToScreenPos(Vec2 worldPos) { return WorldToScreen(Vec3(worldPos, 0)); }
Vec2 UiTools::World3ToScreenPos(Vec3 worldPos) { return WorldToScreen(worldPos); }
Vec3 UiTools::ScreenToWorldPos(Vec2 screenPos) { return ScreenToWorld(screenPos); }

// Without a parent the result is in the canvas's space, and without a canvas either, the screen
// point comes back unchanged.
Vec2 UiTools::ScreenToLocalUiPos(Vec2 screenPos, Ref<Object> parent) {
  const Ref<Object> in = parent ? parent : CanvasObject();
  return in ? ScreenToLocal(*in, screenPos) : screenPos;
}
Vec2 UiTools::World2ToLocalUiPos(Vec2 worldPos, Ref<Object> parent) {
  return ScreenToLocalUiPos(World2ToScreenPos(worldPos), std::move(parent));
}
Vec2 UiTools::World3ToLocalUiPos(Vec3 worldPos, Ref<Object> parent) {
  return ScreenToLocalUiPos(World3ToScreenPos(worldPos), std::move(parent));
}

Ref<Object> UiTools::CreateFullUiUnder(Object& parent, std::string name) {
  const Ref<Object> made = Object::Create(std::move(name), Ref<Object>(&parent));
  // Anchors on opposite corners with a zero size delta make the rectangle equal to its parent's,
  // and it keeps following when the parent is resized.
  made->SetAnchors({0, 0}, {1, 1});
  made->SetPivot({0.5f, 0.5f});
  made->SetAnchoredPosition({0, 0});
  made->SetSizeDelta({0, 0});
  return made;
}

Ref<Image> UiTools::CreateImgUnder(Object& parent, std::string name) {
  const Ref<Object> made = Object::Create(std::move(name), Ref<Object>(&parent));
  made->SetAnchoredPosition({0, 0});
  return made->Add<Image>();
}

void UiTools::SetUiBaseBgColor(const Sprite& sprite, Color color) {
  const Ref<Image> base = UiFrame::Its().uiBaseBg;
  if (!base) return;
  base->SetSprite(sprite);
  base->SetColor(color);
}

void UiTools::ChangeAllImgsColor(Object& parent, Color color) {
  for (const Ref<Image>& image : parent.GetAllInChildren<Image>(Inactive::Include)) image->SetColor(color);
}

Vec2 UiTools::GetWidthAndHeightForSafeArea() {
  const Ref<Object> parent = UiFrame::Its().UIParent;
  return parent ? parent->Size() : kScreen;
}

// Does nothing for an object that has no AutoUI of its own; children aren't searched here.
void UiTools::ExecuteAutoUI(Object& ui, bool must, bool delayUpdate, bool onlySelf) {
  if (const Ref<AutoUI> layout = ui.Get<AutoUI>()) layout->TryRefreshLayout(must, delayUpdate, onlySelf);
}

// An object holds one click action: a later call replaces the earlier one and reuses the button.
// An empty action leaves the button in place with nothing to run.
void UiTools::SetUiClick(Object& ui, std::function<void()> action, bool useBtnAnim) {
  Ref<UiBtn> button = ui.Get<UiBtn>();
  if (!button) button = ui.Add<UiBtn>();
  button->click = std::move(action);
  button->useBtnAnim = useBtnAnim;
}

void UiTools::SetUiDrag(Object& ui, std::function<void(const PointerEvent&)> beginDrag,
                        std::function<void(const PointerEvent&)> onDrag,
                        std::function<void(const PointerEvent&)> endDrag) {
  const Ref<UiDrag> drag = ui.GetOrAdd<UiDrag>();
  drag->beginDrag = std::move(beginDrag);
  drag->onDrag = std::move(onDrag);
  drag->endDrag = std::move(endDrag);
}

// Lets a drag that starts on `scrollUI` reach the scroll view of `propagateTo`, if it has one. The
// begin handler set here replaces an earlier one from SetUiDrag, on `propagateTo` as well when
// `addToParent` is set, while the drag and end handlers stay.
void UiTools::SetScrollPropagate(Object& scrollUI, Object& propagateTo, std::function<void()> extraOnDragBegin,
                                 bool addToParent) {
  const auto begin = [extraOnDragBegin](const PointerEvent&) {
    if (extraOnDragBegin) extraOnDragBegin();
  };
  const Ref<UiDrag> drag = scrollUI.GetOrAdd<UiDrag>();
  drag->parentScrollRect = propagateTo.Get<ScrollView>();
  drag->beginDrag = begin;
  if (addToParent) propagateTo.GetOrAdd<UiDrag>()->beginDrag = begin;
}

void UiTools::ScrollToTop(Object& target, bool delayFrame) {
  const Ref<Scroller> scroller = target.GetInChildren<Scroller>(Inactive::Include);
  if (!scroller) return;
  // A normalised vertical position of 1 is the top and 0 is the bottom.
  if (!delayFrame) return scroller->SetVerticalNormalizedPosition(1);
  // Waiting for the end of the frame lets content added during this frame count towards the scroll
  // range. The scroller may be destroyed by then, hence the second test.
  DoActionEndOfFrame([scroller] {
    if (scroller) scroller->SetVerticalNormalizedPosition(1);
  });
}

void UiTools::BlockClickPropagation(Object& target) {
  // The component has the same name as this method, which would hide it here without the
  // namespace.
  if (!target.Get<frame::BlockClickPropagation>()) target.Add<frame::BlockClickPropagation>();
}

// The background stays until the caller removes it, so `bgClick` can run many times and receives
// the background to do that with. The action returned does the same as a tap.
std::function<void()> UiTools::CreatePureBgForUI(Object& targetUI, Color color,
                                                 std::function<void(Ref<Object>)> bgClick,
                                                 std::function<void(Ref<Object>)> setBg) {
  const Ref<Object> background = Background(targetUI, color);
  if (setBg) setBg(background);
  std::function<void()> click = [background, bgClick] {
    if (bgClick && background) bgClick(background);
  };
  // Set after `setBg` has run, so a click that `setBg` puts on the background is replaced.
  SetUiClick(*background, click, true);
  return click;
}

std::function<void()> UiTools::CreateTmpPureBgForUI(Object& targetUI, std::function<void()> bgClick,
                                                    std::function<void(Ref<Object>)> setBg, Color color) {
  const Ref<Object> background = Background(targetUI, color);
  if (setBg) setBg(background);
  // The background lives on to the end of the frame: a second call in it (a second tap, or a `bgClick` that closes
  // its window through the action handed back) finds it gone.
  std::function<void()> click = [background, bgClick, gone = std::make_shared<bool>(false)] {
    if (!background || std::exchange(*gone, true)) return;
    if (bgClick) bgClick();
    ResLoader::DestroyInstance(background, DestroyMode::InactiveAndNullParentThenDelete);
  };
  SetUiClick(*background, click, true);
  return click;
}

// Has no action and doesn't remove itself on a tap: the caller gets the object back and has to
// destroy it to unblock what is behind.
Ref<Object> UiTools::CreateTmpBlockPureBgForUI(Object& targetUI, Color color, std::function<void(Ref<Object>)> setBg) {
  const Ref<Object> background = Background(targetUI, color);
  if (setBg) setBg(background);
  SetUiClick(*background, {}, false);
  return background;
}

// An object gets one dot, found again by its name. A dot that already exists is only made active,
// so the scale and offsets count just when it is first made.
Ref<Object> UiTools::ShowRedDotOn(Object& ui, float scale, float offsetX, float offsetY) {
  if (const Ref<Object> existing = FindUnder(ui, "red-dot")) {
    existing->SetActive(true);
    return existing;
  }
  const Ref<Image> image = CreateImgUnder(ui, "red-dot");
  if (const std::optional<Sprite> sprite = ResLoader::Its().Get<Sprite>("Icon", "RedDot")) {
    image->SetSprite(*sprite);
    image->SetNativeSize();
  } else {
    // Without the icon, a plain coloured square of 36 by 36 marks the spot.
    image->SetColor(Color::FromRgb(0xe8403a));
    image->GetObject().SetSizeDelta({36, 36});
  }
  Object& dot = image->GetObject();
  dot.SetLocalScale(scale);
  // On the rectangle's corner wherever the object's pivot is: a button pinned to a corner has its pivot there.
  dot.SetAnchors(Vec2(1), Vec2(1));
  dot.SetAnchoredPosition({offsetX, offsetY});
  return Ref<Object>(&dot);
}

void UiTools::HideRedDotFor(Object& ui) {
  // The dot is hidden rather than destroyed, which leaves it for ShowRedDotOn to reuse.
  if (const Ref<Object> dot = FindUnder(ui, "red-dot")) dot->SetActive(false);
}

// A child named "Main" with a label of its own gets the same string, so the two labels don't drift
// apart.
void UiTools::ShowInRichText(Text& richText, const std::string& show) {
  richText.SetText(show);
  if (const Ref<Object> main = richText.GetObject().Find("Main")) {
    if (const Ref<Text> label = main->Get<Text>()) label->SetText(show);
  }
}

void UiTools::SetColorForRichText(Text& richText, Color color) { ui::SetColorForRichText(richText, color); }

// Wraps each complete link in underline tags: "a<link=x>b</link>c" becomes
// "a<u><link=x>b</link></u>c". A link without a closing tag is copied as it stands. Links already
// underlined aren't recognised, so each further run over the result adds another pair.
std::string UiTools::AddUnderlineToAllLinks(std::string_view text) {
  constexpr std::string_view kOpen = "<link=";
  constexpr std::string_view kClose = "</link>";
  std::string result;
  std::size_t at = 0;
  for (;;) {
    const std::size_t open = text.find(kOpen, at);
    if (open == std::string_view::npos) break;
    const std::size_t close = text.find(kClose, open);
    if (close == std::string_view::npos) break;
    result.append(text.substr(at, open - at)).append("<u>");
    result.append(text.substr(open, close + kClose.size() - open)).append("</u>");
    at = close + kClose.size();
  }
  return result.append(text.substr(at));
}

void UiTools::AddUnderlineToAllLinksInRichText(Text& richText) {
  richText.SetText(AddUnderlineToAllLinks(richText.GetText()));
}

// Takes over the label's click action. The links are read from the text at the time of the tap, so
// the label's text may change later without another call here.
void UiTools::AddClickEventToAllLinksInRichText(Text& richText, std::function<void(const std::string&)> clickLink) {
  Object& object = richText.GetObject();
  richText.SetRaycastTarget(true);  // a label lets taps through unless told otherwise
  const Ref<UiBtn> button = object.GetOrAdd<UiBtn>();
  SetUiClick(object, [label = Ref<Text>(&richText), button, clickLink] {
    if (!label || !button || !clickLink) return;
    // The tap is brought into the label's own space, the one its layout rectangles are compared
    // in.
    const Vec2 point = ScreenToLocal(label->GetObject(), button->TmpEventData().position);
    for (const LinkSpan& link : LinkSpans(label->GetText())) {
      // A link that wraps over several lines has several rectangles, and a tap in any of them
      // counts. The first link hit ends the search, so one tap reports at most one id.
      for (const Rect& area : label->Layout().RangeRects(link.begin, link.end)) {
        if (area.Contains(point)) return clickLink(link.id);
      }
    }
  });
}

// Labels that already have the component are left alone, so this can be repeated after new labels
// are added. Inactive ones are included, as they may be shown later.
void UiTools::AutoAddI18NForAnyTexts(Object& uiParent) {
  for (const Ref<Text>& label : uiParent.GetAllInChildren<Text>(Inactive::Include)) {
    if (!label->Get<I18N>()) label->GetObject().Add<I18N>();
  }
}

void UiTools::SetPlaceholderForAnyI18N(Object& uiParent, const std::vector<std::string>& strs) {
  for (const Ref<I18N>& label : uiParent.GetAllInChildren<I18N>(Inactive::Include)) {
    label->SetPlaceholders(strs);
    // The new placeholders are set first, so that the text shown is rebuilt with them.
    label->RefreshShow();
  }
}

// Falls back to the default layer and order 0 when there is no canvas object or it has no Canvas
// component.
std::pair<SortingLayer, int> UiTools::GetCanvasSortingLayerAndOrder() {
  const Ref<Object> canvas = CanvasObject();
  const Ref<Canvas> component = canvas ? canvas->Get<Canvas>() : Ref<Canvas>();
  return component ? std::pair(component->GetSortingLayer(), component->SortingOrder())
                   : std::pair(SortingLayer::Default, 0);
}

// Gives each object it touches a Canvas that sorts by itself instead of with its parent. An
// inactive object is also made active, so a hidden child appears unless `pick` leaves it out.
// `pick` is asked only when `includeChildren` is set; without that, the change applies to `ui`
// alone.
void UiTools::ChangeSortingLayerAndOrderFor(Object& ui, SortingLayer layer, int order, bool includeChildren,
                                            const std::function<bool(const Object&)>& pick) {
  const auto apply = [&](Object& object) {
    Ref<Canvas> canvas = object.Get<Canvas>();
    if (!canvas) canvas = object.Add<Canvas>();
    if (!object.IsActive()) object.SetActive(true);
    canvas->SetOverrideSorting(true);
    canvas->SetSortingLayer(layer);
    canvas->SetSortingOrder(order);
  };
  if (!includeChildren) return apply(ui);
  VisitAll(ui, [&](Object& object) {
    if (!pick || pick(object)) apply(object);
  });
}

// Sorts relative to the main canvas: with that at order 5, an `addOrder` of 10 gives 15 on the
// same layer. The canvas's order is read once, so a later change to it doesn't carry over.
void UiTools::ChangeSortingLayerAndOrderFor(Object& ui, int addOrder, bool includeChildren,
                                            const std::function<bool(const Object&)>& pick) {
  const auto [layer, order] = GetCanvasSortingLayerAndOrder();
  ChangeSortingLayerAndOrderFor(ui, layer, order + addOrder, includeChildren, pick);
}

}  // namespace zembrel::frame
