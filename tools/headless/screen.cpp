/*
 * Works out from the scene tree and the draw order what shows, what can be pressed and how to name
 * it. The tree walk gives active objects their paths, and the draw order says which of them are on
 * the screen. Matches narrows the first by the second, FindOnScreen insists on one result, and tap
 * points are tried with a real hit test. Nothing is kept between calls, so an answer holds only
 * for the moment it was asked.
 */
#include "headless/screen.h"

#include "engine/canvas/camera.h"
#include "engine/canvas/canvas_group.h"
#include "engine/canvas/control.h"
#include "engine/canvas/draw_order.h"
#include "engine/canvas/hit_test.h"
#include "engine/canvas/pointer.h"
#include "engine/canvas/text.h"
#include "engine/render/offscreen_context.h"
#include "engine/render/renderer.h"
#include "engine/scene/world.h"
#include "engine/view/pass.h"

namespace zembrel::headless {
namespace {

constexpr std::size_t kMatchesToName = 6;

// Goes depth first, parents before children; an inactive child is left out with all below it.
void CollectActive(const Object& parent, const std::string& prefix, std::vector<Sighting>& found) {
  std::map<std::string_view, int> namesakes;
  for (const auto& child : parent.ChildSpan()) {
    namesakes[child->Name()] += child->IsActive() ? 1 : 0;
  }
  std::map<std::string_view, int> seen;
  for (const auto& child : parent.ChildSpan()) {
    if (child->IsActive()) {
      const std::string& name = child->Name();
      // Only active namesakes are numbered: two active Rows beside an inactive one become "Row[0]"
      // and "Row[1]", while a lone active Row stays "Row".
      const std::string path = prefix + (namesakes[name] > 1 ? fmt::format("{}[{}]", name, seen[name]++) : name);
      found.push_back({child.get(), path});
      CollectActive(*child, path + "/", found);
    }
  }
}

std::vector<Sighting> ActiveObjects() {
  std::vector<Sighting> found;
  CollectActive(World::Current().Root(), "", found);
  return found;
}

std::unordered_set<const Object*> VisibleSet() {
  std::unordered_set<const Object*> visible;
  const Rect screen{Vec2(0), ScreenSize()};
  for (const DrawOrder::Entry& entry : Shared<DrawOrder>().Entries()) {
    const Object* object = &entry.graphic->GetObject();
    const bool shows = entry.alpha * entry.graphic->Alpha() > 0;
    const bool takesInput = entry.blocksRaycasts && entry.graphic->IsRaycastTarget();
    const Rect rect = ScreenRect(*object);
    const Rect clip = entry.clip.Intersection(screen);
    // A rect with no size in one direction can still count through its centre; one with no size in
    // both is dropped.
    const bool onScreen = rect.size != Vec2(0) && (clip.Overlaps(rect) || clip.Contains(rect.Center()));
    if ((shows || takesInput) && onScreen) {
      // Stops at the first ancestor already in the set, since that one's own ancestors went in
      // with it.
      while (object != nullptr && visible.insert(object).second) {
        object = object->ParentPtr();
      }
    }
  }
  return visible;
}

// The slash makes the tail start at a whole name: "Row" fits "List/Row" but not "List/BigRow".
bool HasTail(const std::string& path, const std::string& tail) { return path == tail || path.ends_with("/" + tail); }

// Keeps those that pass, unless none does.
void Prefer(std::vector<Sighting>& matches, const std::function<bool(const Object&)>& passes) {
  const auto fails = [&](const Sighting& match) { return !passes(*match.object); };
  if (!std::ranges::all_of(matches, fails)) {
    std::erase_if(matches, fails);
  }
}

// An object wholly off the screen keeps its whole rect, so there is still a centre to return.
Rect RectOnScreen(const Object& object) {
  const Rect whole = ScreenRect(object);
  const Rect shown = whole.Intersection({Vec2(0), ScreenSize()});
  return shown.IsEmpty() ? whole : shown;
}

std::optional<Vec2> PressablePoint(const Object& object) {
  if (!object.GetPtr<IPressHandler>() && !object.GetPtr<IClickHandler>()) {
    return std::nullopt;
  }
  constexpr float kFractions[] = {0.5f, 0.25f, 0.75f, 0.05f, 0.95f};
  const Rect rect = RectOnScreen(object);
  // The centre comes first, then the rest of the middle row. For a rect at (100, 200) of size
  // (200, 100) that is (200, 250), then (150, 250).
  for (const float y : kFractions) {
    for (const float x : kFractions) {
      const Vec2 point = rect.min + rect.size * Vec2(x, y);
      if (PressTarget(HitTest(point)) == &object) {
        return point;
      }
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<Sighting> VisibleObjects() {
  const auto visible = VisibleSet();
  std::vector<Sighting> objects = ActiveObjects();
  std::erase_if(objects, [&](const Sighting& sighting) { return !visible.contains(sighting.object.Get()); });
  return objects;
}

std::vector<Sighting> Matches(const std::string& tail) {
  std::vector<Sighting> matches = ActiveObjects();
  std::erase_if(matches, [&](const Sighting& sighting) {
    return !HasTail(sighting.path, tail) && !HasTail(sighting.object->Path(), tail);
  });
  // A single match is returned even when hidden or not tappable; the narrowing only settles a
  // choice among several.
  if (matches.size() > 1) {
    Prefer(matches, [visible = VisibleSet()](const Object& object) { return visible.contains(&object); });
    Prefer(matches, IsTappable);
  }
  return matches;
}

Ref<Object> FindOnScreen(const std::string& tail) {
  const std::vector<Sighting> matches = Matches(tail);
  if (matches.empty()) {
    throw KeyNotFound(fmt::format("no active object is at '{}'", tail));
  }
  if (matches.size() > 1) {
    std::string message = fmt::format("'{}' fits {} objects:", tail, matches.size());
    for (const Sighting& match : std::span(matches).first(std::min(matches.size(), kMatchesToName))) {
      message += " " + match.path;
    }
    throw KeyNotFound(message);
  }
  return matches.front().object;
}

std::string OwnText(const Object& object) {
  const Text* label = object.GetPtr<Text>();
  // A label that is not running counts as no label.
  return label != nullptr && label->IsRunning() ? label->GetText() : "";
}

Vec2 TapPoint(const Object& object) { return PressablePoint(object).value_or(RectOnScreen(object).Center()); }

bool IsTappable(const Object& object) {
  const Control* control = object.GetPtr<Control>();
  return (control == nullptr || control->TakesInput()) && PressablePoint(object).has_value();
}

void SaveScreenshot(const std::filesystem::path& file, int width) {
  const OffscreenContext context;
  const Vec2 screen = ScreenSize();
  // Keeps the screen's proportions: 540 wide on a 1080 by 1920 screen gives 960.
  const auto height = static_cast<int>(std::lround(width * screen.y / screen.x));
  SavePng(Renderer(Renderer::Strategy::Detect, Renderer::Readying::WhenAsked).Capture(BuildFrame(), width, height),
          file);
}

}  // namespace zembrel::headless
