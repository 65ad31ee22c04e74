#include "models.h"

#include <fmt/format.h>

#include <glm/gtc/matrix_transform.hpp>
#include <nlohmann/json.hpp>
#include <set>

#include "engine/mesh/model_file.h"
#include "engine/mesh/model_parts.h"
#include "engine/mesh/shapes.h"

namespace zembrel::bake {
namespace {

using Json = nlohmann::ordered_json;

constexpr float kSmallestRounding = 0.06f;
constexpr std::string_view kShapes = "box, ball, capsule, cylinder, cone, torus, sector";
const std::set<std::string> kCommonKeys = {"shape", "at", "rotate", "scale", "color", "segments"};

// Each model also gets coarser levels, drawn while its bounding sphere looks at most so many screen units across. Their
// rounded parts take as few steps as keep them within kLevelTolerance of the round shape at that size. The sizes are
// close together, from kFinestWidth down by kLevelStep to kNarrowestLevel, so that a model's steps follow its size on
// the screen; only those levels that save enough over the finer one are kept.
constexpr float kLevelStep = 1.0905f;  // the eighth root of 2
constexpr float kNarrowestLevel = 30;
// The finest level is drawn above them, up to the width of the screen.
constexpr float kFinestWidth = 1080;
constexpr float kLevelTolerance = 1;  // screen units: half a pixel in a window of 540 by 960
// Chords further than this from the round shape show it as a polygon: a part is never left coarser than that.
constexpr float kRoundTolerance = 2.5f;  // screen units
// A level that saves less than this share of the finer one's triangles is not worth its memory.
constexpr float kLeastLevelSaving = 0.1f;

// How far inside a circle of `radius` its chords lie at most, when a whole turn takes `steps`.
float RoundGap(float radius, int steps) { return radius * (1 - std::cos(kPi / static_cast<float>(steps))); }

struct Part {
  const Json& json;
  std::string where;

  float Number(const char* key, float otherwise) const {
    if (!json.contains(key)) return otherwise;
    if (!json[key].is_number()) throw SourceError(where, fmt::format("\"{}\" must be a number", key));
    return json[key].get<float>();
  }
  Vec3 Triple(const char* key, Vec3 otherwise) const {
    if (!json.contains(key)) return otherwise;
    const Json& value = json[key];
    if (value.is_number()) return Vec3(value.get<float>());
    if (!value.is_array() || value.size() != 3 || !value[0].is_number() || !value[1].is_number() ||
        !value[2].is_number()) {
      throw SourceError(where, fmt::format("\"{}\" must be three numbers, [x, y, z]", key));
    }
    return {value[0].get<float>(), value[1].get<float>(), value[2].get<float>()};
  }
  Color Colour() const {
    const std::string text = json.value("color", "#ffffff");
    unsigned rgb = 0;
    if (text.size() != 7 || text[0] != '#' || std::sscanf(text.c_str() + 1, "%6x", &rgb) != 1) {
      throw SourceError(where, fmt::format("the colour \"{}\" is not of the form #rrggbb", text));
    }
    return Color::FromRgb(rgb);
  }
};

// The part in its own space. Its rounded surfaces lie within `gap` of their round shape, or take the hull's steps when
// `gap` is 0.
TriangleMesh ShapeOf(const Part& part, float gap = 0) {
  const std::string shape = part.json.value("shape", "");
  const int segments = static_cast<int>(part.Number("segments", 0));
  // Unless the recipe says, a small piece gets fewer steps: a pile of toys is many pieces.
  const auto steps = [&](float size, float perUnit, int fewest, int most) {
    return segments > 0 ? segments : std::clamp(static_cast<int>(std::ceil(size * perUnit)), fewest, most);
  };
  // The steps of a drawn level: the hull's (the recipe's, or what the part's size in the model gives), coarsened while
  // the chords stay within the gap. Unless the recipe says, a part whose chords would still show at the level's size is
  // then given steps up to `most` until they lie within kRoundTolerance: a small ball seen large stays round. The hull
  // itself (no gap) keeps its steps, so that physics shapes do not change with the look.
  const auto fitted = [&](int hull, int fewest, int most, const auto& gapOf) {
    if (gap <= 0) return hull;
    int n = hull;
    while (n > fewest && gapOf(n - 1) <= gap) --n;
    if (segments > 0) return n;
    while (n < most && gapOf(n) > gap * (kRoundTolerance / kLevelTolerance)) ++n;
    return n;
  };
  // The steps of a rounded box's quarter circle: two for each of them make an eighth of a turn.
  const auto roundedSteps = [&](float radius, int hull, int most) {
    return fitted(hull, 1, most, [&](int n) { return RoundGap(radius, 8 * n); });
  };
  const auto turnSteps = [&](float radius, int hull, int most) {
    return fitted(hull, 3, most, [&](int n) { return RoundGap(radius, n); });
  };
  const auto only = [&](std::set<std::string> keys) {
    keys.insert(kCommonKeys.begin(), kCommonKeys.end());
    for (const auto& [key, value] : part.json.items()) {
      if (!keys.contains(key)) throw SourceError(part.where, fmt::format("a {} has no \"{}\"", shape, key));
    }
  };
  if (shape == "box") {
    only({"size", "radius"});
    // A rounding too small to see is left out: it would cost some hundred corners.
    const float radius = part.Number("radius", 0.1f) < kSmallestRounding ? 0 : part.Number("radius", 0.1f);
    return shapes::RoundedBox(part.Triple("size", Vec3(1)), radius, roundedSteps(radius, steps(radius, 8, 1, 2), 2));
  }
  if (shape == "ball") {
    only({"radius"});
    const float radius = part.Number("radius", 0.5f);
    return shapes::Ball(radius, roundedSteps(radius, steps(radius, 3, 1, 3), 3));
  }
  if (shape == "capsule") {
    only({"radius", "height"});
    const float radius = part.Number("radius", 0.25f);
    return shapes::Capsule(radius, part.Number("height", 1), roundedSteps(radius, steps(radius, 3, 1, 3), 3));
  }
  if (shape == "cylinder") {
    only({"radius", "height", "rounding"});
    const float radius = part.Number("radius", 0.5f);
    return shapes::Cylinder(radius, part.Number("height", 1), part.Number("rounding", 0),
                            turnSteps(radius, steps(radius, 32, 6, 16), 16));
  }
  if (shape == "cone") {
    only({"radius", "height", "rounding"});
    const float radius = part.Number("radius", 0.5f);
    return shapes::Cone(radius, part.Number("height", 1), part.Number("rounding", 0),
                        turnSteps(radius, steps(radius, 32, 6, 16), 16));
  }
  if (shape == "torus") {
    only({"radius", "tube"});
    const float radius = part.Number("radius", 0.5f);
    const float tube = part.Number("tube", 0.15f);
    return shapes::Torus(radius, tube, turnSteps(radius + tube, steps(radius, 32, 6, 16), 16), turnSteps(tube, 6, 6));
  }
  if (shape == "sector") {
    only({"inner", "outer", "thickness", "from", "to", "bevel"});
    return shapes::Sector({.innerRadius = part.Number("inner", 1),
                           .outerRadius = part.Number("outer", 2),
                           .thickness = part.Number("thickness", 0.3f),
                           .startAngle = part.Number("from", 0),
                           .endAngle = part.Number("to", 45),
                           .bevel = part.Number("bevel", 0)});
  }
  throw SourceError(part.where, fmt::format("there is no shape \"{}\"; use one of {}", shape, kShapes));
}

// Turned about z, then x, then y, as objects are.
Mat4 PlacementOf(const Part& part) {
  const Vec3 degrees = part.Triple("rotate", Vec3(0));
  Mat4 m = glm::translate(Mat4(1), part.Triple("at", Vec3(0)));
  m = glm::rotate(m, degrees.y * kDegToRad, {0, 1, 0});
  m = glm::rotate(m, degrees.x * kDegToRad, {1, 0, 0});
  m = glm::rotate(m, degrees.z * kDegToRad, {0, 0, 1});
  return glm::scale(m, part.Triple("scale", Vec3(1)));
}

// The largest stretch of a part's placement: its surfaces' gaps grow by as much.
float StretchOf(const Part& part) {
  const Vec3 scale = glm::abs(part.Triple("scale", Vec3(1)));
  return std::max({scale.x, scale.y, scale.z, 1e-6f});
}

// The parts placed and painted, each within `gap` of its round shape in the model's space.
std::vector<TriangleMesh> PlacedParts(const std::vector<Part>& parts, float gap) {
  std::vector<TriangleMesh> placed;
  for (const Part& part : parts) {
    TriangleMesh& mesh = placed.emplace_back();
    mesh.Append(ShapeOf(part, gap / StretchOf(part)), PlacementOf(part), part.Colour());
    mesh.Changed();
  }
  return placed;
}

Model BakeRecipe(const fs::path& file) {
  const Json recipe = ReadJson(file);
  if (!recipe.is_object() || !recipe.contains("parts") || !recipe["parts"].is_array() || recipe["parts"].empty()) {
    throw SourceError(file.string(), "a model is an object with a list of \"parts\"");
  }
  std::vector<Part> parts;
  for (const Json& json : recipe["parts"]) {
    const Part& part = parts.emplace_back(Part{json, fmt::format("{}: part {}", file.string(), parts.size() + 1)});
    if (!json.is_object()) throw SourceError(part.where, "a part is an object with a \"shape\"");
  }
  // The hull is taken from every corner of the finest parts, whatever the drawn levels leave out, so that a physics
  // shape made of it never changes with them.
  TriangleMesh whole;
  for (const Part& part : parts) whole.Append(ShapeOf(part), PlacementOf(part), part.Colour());
  whole.Changed();
  Model model{.hull = shapes::HullPoints(whole)};
  const float across = glm::length(whole.Bounds().Size());
  model.levels.push_back({.mesh = std::make_shared<const TriangleMesh>(
                              shapes::JoinParts(PlacedParts(parts, kLevelTolerance * across / kFinestWidth)))});
  for (float widest = kFinestWidth / kLevelStep; widest >= kNarrowestLevel; widest /= kLevelStep) {
    auto mesh =
        std::make_shared<const TriangleMesh>(shapes::JoinParts(PlacedParts(parts, kLevelTolerance * across / widest)));
    const auto finer = static_cast<float>(model.levels.back().mesh->indices.size());
    if (static_cast<float>(mesh->indices.size()) <= finer * (1 - kLeastLevelSaving)) {
      model.levels.push_back({.widest = widest, .mesh = std::move(mesh)});
    }
  }
  return model;
}

}  // namespace

BakedFiles BakeModels(const fs::path& folder) {
  BakedFiles files;
  for (const fs::path& file : ListFiles(folder, ".json")) {
    files[fmt::format("models/{}.mesh", file.stem().string())] = EncodeModel(BakeRecipe(file));
  }
  return files;
}

}  // namespace zembrel::bake
