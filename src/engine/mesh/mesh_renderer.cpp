/*
 * Turns a renderer's mesh or model, material and own properties into one draw for each view that
 * may see it. Setters store a value and touch the world; AddDraws later reads it all afresh, picks
 * the level of detail and adds the outline of an ancestor. Outlines and renderers meet only
 * through a shared count of enabled outlines and the search up the parents.
 */
#include "engine/mesh/mesh_renderer.h"

#include "engine/mesh/models.h"
#include "engine/scene/world.h"

namespace zembrel {

ZEMBREL_COMPONENT(MeshRenderer);
ZEMBREL_COMPONENT(Outline);

void MeshRenderer::Describe(Fields<MeshRenderer>& f) {
  f.Base<MeshSource>().Add(FIELD(model)).Add(FIELD(surface)).Add(FIELD(color)).Add(FIELD(twoSided));
}

void MeshRenderer::OnCreate() {
  // A mesh that code has already set wins over the model field.
  if (!mesh && !model.empty()) SetModel(model);
  if (color) SetColor(*color);
}

void MeshRenderer::SetMesh(std::shared_ptr<const TriangleMesh> value) {
  mesh = std::move(value);
  levels.reset();
  World::Touch();
}

void MeshRenderer::SetModel(std::string_view name) {
  // Looked up before anything is changed, so an unknown name throws and leaves the renderer as it
  // was.
  std::shared_ptr<const Model> found = Shared<Models>().GetModel(name);
  model = name;
  SetMesh(found->levels.front().mesh);
  // Must follow SetMesh, which resets the levels.
  levels = std::move(found);
}

const std::shared_ptr<Material>& MeshRenderer::SharedMaterial() const {
  return material ? material : Material::Default(surface);
}

void MeshRenderer::SetSharedMaterial(std::shared_ptr<Material> value) {
  material = std::move(value);
  World::Touch();
}

void MeshRenderer::SetPropertyBlock(const MaterialPropertyBlock& block) {
  properties = block;
  World::Touch();
}

void MeshRenderer::SetColor(Color value) {
  properties.SetColor(kColorProperty, value);
  World::Touch();
}

Box3 MeshRenderer::WorldBounds() const { return mesh ? mesh->Bounds().Transformed(GetObject().WorldMatrix()) : Box3(); }

namespace {

// How many outlines are enabled in this run. While none is, no renderer need look for one among its ancestors.
struct RunningOutlines {
  int count = 0;
};

// How wide, in screen units, the sphere around `mesh` looks at `transform`, where it is widest.
float ScreenWidthOf(const TriangleMesh& mesh, const Mat4& transform, const View& view) {
  // The longest axis of the matrix is its largest scale, so an unevenly scaled mesh is never taken
  // for smaller than it is.
  const float stretch =
      std::max({glm::length(Vec3(transform[0])), glm::length(Vec3(transform[1])), glm::length(Vec3(transform[2]))});
  const float across = glm::length(mesh.Bounds().Size()) * stretch;
  // Measured to the sphere's near side: a box with a diagonal of 5 at scale 2 is 10 across, and
  // with its centre at depth 20 it counts as 15 away. The clamp below keeps the depth usable when
  // the camera is inside the sphere.
  const float depth = view.DepthOf(Vec3(transform * Vec4(mesh.Bounds().Center(), 1))) - across / 2;
  return across / view.WorldUnitsPerScreenUnit(std::max(depth, view.nearClip));
}

}  // namespace

void MeshRenderer::AddDraws(const View& view, const Frustum& frustum, MeshDrawList& list) {
  if (!mesh || !frustum.Overlaps(WorldBounds())) return;
  const Material& shared = *SharedMaterial();
  const Mat4& transform = GetObject().WorldMatrix();
  MeshDraw draw{
      .mesh = levels && levels->levels.size() > 1 ? levels->LevelFor(ScreenWidthOf(*mesh, transform, view)) : mesh,
      .transform = transform,
      .color = shared.ColorOf(kColorProperty, properties),
      .tint = shared.ColorOf(kTintColorProperty, properties),
      .fillAmount = shared.FloatOf(kFillAmountProperty, properties),
      .surface = shared.GetSurface(),
      .twoSided = twoSided};
  const Ref<Outline> outline =
      Shared<RunningOutlines>().count > 0 ? GetObject().GetInParents<Outline>() : Ref<Outline>();
  if (outline && outline->IsRunning()) {
    draw.outlineWidth = outline->Width();
    draw.outlineColor = outline->GetColor();
  }
  list.Add(std::move(draw));
}

void Outline::Describe(Fields<Outline>& f) { f.Add(FIELD(width)).Add(FIELD(color)); }

void Outline::SetWidth(float value) {
  width = value;
  World::Touch();
}

void Outline::SetColor(Color value) {
  color = value;
  World::Touch();
}

void Outline::OnEnable() {
  // Paired with the decrement in OnDisable; if the count fell to 0 too early, AddDraws would skip
  // the search and outlines would vanish.
  ++Shared<RunningOutlines>().count;
  World::Touch();
}

void Outline::OnDisable() {
  --Shared<RunningOutlines>().count;
  World::Touch();
}

}  // namespace zembrel
