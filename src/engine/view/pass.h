#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "engine/async/ref.h"
#include "engine/render/draw_list.h"
#include "engine/view/camera.h"

namespace zembrel {

class IProducer;

// One thing that a producer puts into a pass. The pass sorts the items by key (stable, so equal keys keep the order in
// which the producer gave them), drops those on layers its camera does not see, and draws them back to front.
struct PassItem {
  // The item's own space to the world.
  Mat4 transform{1};
  SortKey key;
  // The object's layer; the camera's culling mask must have its bit.
  int layer = 0;
  // The item is skipped once this has been destroyed in the middle of the pass. Its producer's revision changes when
  // it is destroyed, so that no kept pass holds it.
  const Mortal* owner = nullptr;

  // Quads in the item's own space, which the pass draws itself. They must live until the frame is drawn.
  std::span<const Quad> quads;
  Color tint;
  Blend blend = Blend::Normal;
  Rect clip = kUnclipped;  // on the screen
  Vec2 screenOffset{0};    // moves the drawn item on the screen, in canvas units
  ImageEffect effect;
  // Where the producer knows it already: the exact map of the quads onto the screen under a camera that looks
  // straight along z without perspective, as `View::FlatWorldToScreen` times `transform`. It must live until the
  // frame is drawn. Spares the pass working it out again from the matrix; other cameras ignore it.
  const Affine* toScreen = nullptr;

  // An item without quads is drawn by its producer's `Emit`, which may read this.
  const void* data = nullptr;
  // Set by the frame.
  IProducer* producer = nullptr;
};

// What one camera draws in one frame.
struct Pass {
  const Camera* camera = nullptr;  // none for the default camera of a scene without one
  View view;
  ClearFlags clear = ClearFlags::Color;
  Color background = Camera::kDefaultBackground;
  bool depthTest = false;
  std::vector<PassItem> items;  // back to front, only of the layers the camera sees
};

// A source of items: canvases are one, world sprites and meshes are others. Register one with `Frame::Add`.
class IProducer {
 public:
  virtual ~IProducer() = default;

  // Changes whenever what this producer gives that camera's pass may have changed, and when one of its things is
  // destroyed. While none of a pass's producers changes and its camera stays where it is, the pass keeps its sorted
  // items and asks no producer again.
  virtual uint64_t Revision(const Camera* camera) const = 0;
  // Appends what the camera sees of this producer's things, in the order of its own tree.
  virtual void Produce(const Camera* camera, const View& view, std::vector<PassItem>& items) = 0;
  // Draws an item that has no quads of its own. Game code must not run here.
  virtual void Emit(const PassItem& item, const Pass& pass, DrawList& list) {}
};

// The frame as passes in camera order (`Shared<Frame>()`).
class Frame {
 public:
  // The producer stays registered until the subscription ends. Producers give their items in the order of registration.
  Subscription Add(IProducer& producer);

  // Up to date: a pass is collected and sorted again only where something changed.
  std::span<const Pass> Passes();
  // What the running world looks like now, for the Renderer; valid until the next call. While nothing changes it costs
  // nothing and keeps its `Serial`.
  const DrawList& Build();

 private:
  // What a pass was collected from.
  struct Sources {
    std::vector<uint64_t> revisions;  // of each producer
    uint64_t cameras = 0;             // `Camera::Revision()`
    uint64_t producers = 0;           // `producersChanged`
  };

  // False if the pass could be kept as it was.
  bool Update(Pass& pass, Sources& sources, const Camera* camera);
  void Draw(const Pass& pass);

  std::vector<IProducer*> producers;
  std::vector<Pass> passes;
  std::vector<Sources> sources;
  std::vector<uint64_t> revisions;  // scratch
  DrawList list;
  uint64_t producersChanged = 1;
  bool drawn = false;
};

// `Shared<Frame>().Build()`.
const DrawList& BuildFrame();

}  // namespace zembrel
