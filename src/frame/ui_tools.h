#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/pointer.h"
#include "frame/life_cycle.h"

namespace zembrel {
class Image;
class Text;
}  // namespace zembrel

// The UI utilities of the older build's screens. Screen points are canvas units, (0, 0) at the bottom left.
namespace zembrel::frame {

// Where a point lies on an aligned object, laid out like a phone keypad: 1 its top-left corner, 5 its centre, 9 its
// bottom-right corner. 0 opens the object toward the middle of the screen; below 0 the point is its pivot.
class UiTools : public Singleton<UiTools> {
 public:
  void AlignUiToScreenPos(Object& targetUI, Vec2 screenPos, int alignType = 5, Vec2 offset = {0, 0});
  void AlignUiToWorld2Pos(Object& targetUI, Vec2 worldPos, int alignType, Vec2 offset);
  void AlignUiToUi(Object& uiAlign, const Object& uiRefer, int alignType = 0);
  // Keeps the object on a scene object, re-placed every frame; one entry per object name.
  void SetUiThingFollowGameObject(const Ref<Object>& targetUI, const Ref<Object>& whichObject, int alignType,
                                  Vec2 offset);
  void CancelUiThingFollowGameObject(const Ref<Object>& targetUI);
  void RefreshUiThingFollowPos();
  void SetUiThingFollowCursor(const Ref<Object>& targetUI, int alignType = 0);
  Ref<Object> CancelUiThingFollowCursor();
  int FollowUIsCount() const { return static_cast<int>(follows.size()); }

  static Vec2 World2ToScreenPos(Vec2 worldPos);
  static Vec2 World3ToScreenPos(Vec3 worldPos);
  static Vec2 UIPosToSceenPos(Vec2 absPosition) { return World3ToScreenPos(Vec3(absPosition, 0)); }
  static Vec3 ScreenToWorldPos(Vec2 screenPos);
  // Inside the parent's rectangle (the canvas when none is given).
  static Vec2 ScreenToLocalUiPos(Vec2 screenPos, Ref<Object> parent = {});
  static Vec2 World2ToLocalUiPos(Vec2 worldPos, Ref<Object> parent = {});
  static Vec2 World2PosToLocalUiPos(Vec2 worldPos, Ref<Object> parent = {}) {
    return World2ToLocalUiPos(worldPos, std::move(parent));
  }
  static Vec2 World3ToLocalUiPos(Vec3 worldPos, Ref<Object> parent = {});

  static Ref<Object> CreateFullUiUnder(Object& parent, std::string name);
  static Ref<Image> CreateImgUnder(Object& parent, std::string name);
  static void SetUiBaseBgColor(const Sprite& sprite, Color color);
  static void ChangeAllImgsColor(Object& parent, Color color);
  static Vec2 GetWidthAndHeightForSafeArea();
  static void ExecuteAutoUI(Object& ui, bool must = true, bool delayUpdate = false, bool onlySelf = false);
  // The object's frame button, added when missing, runs `action`, replacing an earlier one.
  static void SetUiClick(Object& ui, std::function<void()> action, bool useBtnAnim = true);
  static void SetUiDrag(Object& ui, std::function<void(const PointerEvent&)> beginDrag,
                        std::function<void(const PointerEvent&)> onDrag,
                        std::function<void(const PointerEvent&)> endDrag);
  // The list's drags also drive `propagateTo`'s scroll view.
  static void SetScrollPropagate(Object& scrollUI, Object& propagateTo, std::function<void()> extraOnDragBegin,
                                 bool addToParent = true);
  static void ScrollToTop(Object& target, bool delayFrame = true);
  static void BlockClickPropagation(Object& target);

  // A plain background just behind the target that swallows taps: a tap calls `bgClick`. The answer does the same.
  static std::function<void()> CreatePureBgForUI(Object& targetUI, Color color,
                                                 std::function<void(Ref<Object>)> bgClick,
                                                 std::function<void(Ref<Object>)> setBg = {});
  // The same, half-transparent black, gone after its first tap.
  static std::function<void()> CreateTmpPureBgForUI(Object& targetUI, std::function<void()> bgClick,
                                                    std::function<void(Ref<Object>)> setBg = {},
                                                    Color color = {0, 0, 0, 0.5f});
  // Only swallows taps; the caller removes it.
  static Ref<Object> CreateTmpBlockPureBgForUI(Object& targetUI, Color color,
                                               std::function<void(Ref<Object>)> setBg = {});

  // A dot at the object's top-right corner, made once and then only shown again.
  static Ref<Object> ShowRedDotOn(Object& ui, float scale = 1, float offsetX = 0, float offsetY = 0);
  static void HideRedDotFor(Object& ui);

  // The label's text, and that of its child "Main" (an outline drawn under it) when it has one.
  static void ShowInRichText(Text& richText, const std::string& show);
  static void SetColorForRichText(Text& richText, Color color);
  // Puts each "<link=...>...</link>" inside "<u>" and "</u>"; an unclosed link ends the rewriting.
  static std::string AddUnderlineToAllLinks(std::string_view text);
  static void AddUnderlineToAllLinksInRichText(Text& richText);
  // A tap on a "<link=id>" of the label calls `clickLink` with its id; a tap beside every link does nothing. The label
  // takes taps from then on, through a frame button of its own or the one it has.
  static void AddClickEventToAllLinksInRichText(Text& richText, std::function<void(const std::string&)> clickLink);

  // Every label on or below `uiParent` without a localised-text component gets one.
  static void AutoAddI18NForAnyTexts(Object& uiParent);
  // Every localised label on or below it, hidden ones too, shows its text with these placeholders.
  static void SetPlaceholderForAnyI18N(Object& uiParent, const std::vector<std::string>& strs);

  static std::pair<SortingLayer, int> GetCanvasSortingLayerAndOrder();
  // Gives the object (and, with `includeChildren`, each descendant that `pick` takes) a sorting of its own.
  static void ChangeSortingLayerAndOrderFor(Object& ui, SortingLayer layer, int order, bool includeChildren = false,
                                            const std::function<bool(const Object&)>& pick = {});
  static void ChangeSortingLayerAndOrderFor(Object& ui, int addOrder, bool includeChildren = false,
                                            const std::function<bool(const Object&)>& pick = {});

 protected:
  void Init() override {}
  void RefreshSingleton() override;

 private:
  struct Follow {
    Ref<Object> ui;
    Ref<Object> target;
    int alignType;
    Vec2 offset;
  };

  void Step();
  void PlaceFollowers(bool dropOneDead);

  std::vector<Follow> follows;
  Ref<Object> uiFollowCursor;
  int alignTypeFollowCursor = 0;
};

// The shift that puts the spot `alignType` names of a `size` object on a point of a `screen`-sized screen.
Vec2 AlignShift(int alignType, Vec2 size, Vec2 screenPoint, Vec2 screen);

}  // namespace zembrel::frame
