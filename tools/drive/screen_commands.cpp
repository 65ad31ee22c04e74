#include <nlohmann/json.hpp>

#include "drive/command.h"
#include "drive/references.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas.h"
#include "engine/canvas/text.h"
#include "engine/render/viewport.h"
#include "engine/scene/templates.h"
#include "engine/scene/world.h"
#include "headless/screen.h"

namespace zembrel::drive {
namespace {

constexpr int kWidestShot = 4320;

// Where `show` puts a template, above whatever else is on the screen.
struct Stage {
  Ref<Canvas> canvas;
};

Json Describe(const headless::Sighting& sighting) {
  const Object& object = *sighting.object;
  const Rect rect = ScreenRect(object);
  return {
      {"path", sighting.path},
      {"rect",
       {std::lround(rect.min.x), std::lround(rect.min.y), std::lround(rect.Width()), std::lround(rect.Height())}},
      {"text", headless::OwnText(object)},
      {"tappable", headless::IsTappable(object)},
  };
}

Json Tree(const Call& call) {
  const Ref<Object> top = call.arguments.empty() ? nullptr : headless::FindOnScreen(call.Text(0));
  Json objects = Json::array();
  for (const headless::Sighting& sighting : headless::VisibleObjects()) {
    if (!top || sighting.object == top || sighting.object->IsInside(*top)) {
      objects.push_back(Describe(sighting));
    }
  }
  return objects;
}

Json Buttons(const Call&) {
  Json paths = Json::array();
  for (const headless::Sighting& sighting : headless::VisibleObjects()) {
    if (headless::IsTappable(*sighting.object)) {
      paths.push_back(sighting.path);
    }
  }
  return paths;
}

// Labels that even their smallest font could not fit, and that end in "..." instead.
Json Cut(const Call&) {
  Json paths = Json::array();
  for (const headless::Sighting& sighting : headless::VisibleObjects()) {
    const Ref<Text> label = sighting.object->Get<Text>();
    if (label && label->Layout().truncated) paths.push_back(sighting.path);
  }
  return paths;
}

// The smallest type that a screen may draw, in canvas units.
constexpr float kSmallestType = 34;

// Labels that had to shrink under the smallest type to fit, or that their object's scale draws smaller, with the size
// at which they are drawn. A label that a pop or a squash is scaling counts as it is drawn in that frame: look once the
// screen has settled.
Json Small(const Call&) {
  Json labels = Json::array();
  for (const headless::Sighting& sighting : headless::VisibleObjects()) {
    const Ref<Text> label = sighting.object->Get<Text>();
    if (!label || headless::OwnText(*sighting.object).empty()) continue;
    const float size = label->Layout().size * glm::length(LocalToScreen(*sighting.object).yAxis);
    if (size < kSmallestType - 0.5f) {
      labels.push_back(
          {{"path", sighting.path}, {"text", headless::OwnText(*sighting.object)}, {"size", std::lround(size)}});
    }
  }
  return labels;
}

Json Shot(const Call& call) {
  if (call.Text(1).empty()) {
    headless::SaveScreenshot(call.Text(0));
  } else {
    headless::SaveScreenshot(call.Text(0), std::clamp(call.Int(1), 1, kWidestShot));
  }
  return call.Text(0);
}

// As a player who gives the window another shape; the screen follows it in the next frame.
Json Window(const Call& call) {
  const float width = call.Number(0);
  const float height = call.Number(1);
  if (width < 1 || height < 1) throw InvalidArgument(fmt::format("a window cannot be {} by {}", width, height));
  if (SetScreenShape(width, height)) World::Touch();
  call.host.Frames(2);
  const Vec2 screen = ScreenSize();
  return {std::lround(screen.x), std::lround(screen.y)};
}

Json Show(const Call& call) {
  Ref<Canvas>& canvas = Shared<Stage>().canvas;
  if (!canvas) {
    canvas = Canvas::Create("Stage");
    canvas->SetSortingLayer(SortingLayer::Overlay);
  }
  canvas->GetObject().DestroyChildren();
  const Ref<Object> shown = Instantiate(call.Text(0), canvas->GetObject());
  shown->SetActive(true);
  call.host.Frames();
  return shown->Path();
}

Json References(const Call&) {
  const ReferenceCheck check = CheckShippedReferences(KnownReferences::OfTheGame());
  return {{"checked", check.checked}, {"problems", check.problems}, {"unbuilt", check.unbuilt}};
}

}  // namespace

std::vector<Command> ScreenCommands() {
  return {
      {"tree", "[PATH]", "the visible objects, as {path, rect: [x, y, width, height], text, tappable}", Tree},
      {"buttons", "", "the paths of whatever can be tapped now", Buttons},
      {"cut", "", "the paths of the visible labels that are cut short", Cut},
      {"small", "", "the visible labels drawn under the smallest type, as {path, text, size}", Small},
      {"shot", "FILE.png [WIDTH]", "a screenshot, 540 pixels wide unless told otherwise", Shot},
      {"show", "TEMPLATE", "puts one template on the screen, in place of the last; see --scene none", Show},
      {"window", "WIDTH HEIGHT", "gives the window that shape; answers the screen's size in canvas units", Window},
      {"references", "",
       "checks every template's panel names, text keys and asset GUIDs; answers {checked, problems, unbuilt}",
       References},
  };
}

}  // namespace zembrel::drive
