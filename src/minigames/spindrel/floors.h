#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "engine/async/observable.h"
#include "engine/scene/component.h"
#include "minigames/spindrel/color_theme.h"

namespace zembrel::spindrel {

class Rotator;

// Layers of the tower, which its camera sees and the interface's camera does not: whole floors are obstacles, the
// flying pieces of a broken one and the pole stand on the tower's default layer, where the ball meets nothing.
inline constexpr int kBallLayer = 8;
inline constexpr int kObstacleLayer = 9;
inline constexpr int kDefaultLayer = 10;

// The pairs of layers that flying pieces would meet: the ball, whole floors and one another.
std::vector<std::pair<int, int>> FlyingPieceLayerPairs();
// Lets the flying pieces meet none of them. The game play does it on its first run; a visit of the host, and the
// game's own start-up, give the layers back as the host had them.
void MeetNothingInFlight();
// Notes the host's own bits of those pairs, each row's apart, since a host may have a row name a layer whose own row
// does not name it back, and answers what puts those bits back as noted, whatever the game did to them meanwhile.
std::function<void()> KeepTheHostsFlyingPieceLayers();

inline constexpr const char* kSafeSectorTag = "SafeSector";
inline constexpr const char* kDangerSectorTag = "DangerSector";
inline constexpr const char* kDestinationTag = "Destination";

// The next product, or none once the supply is used up.
template <class T>
class IFactory {
 public:
  virtual ~IFactory() = default;
  virtual Ref<T> Create() = 0;
};

// A slice of a ring floor from `from` to `to` degrees about the pole, made into a mesh and into solid slices of at
// most 30 degrees each when it is created. Every sector of the same size shares one mesh.
//
// Fields: from, to, innerRadius (0.55), outerRadius (2.7), thickness (0.4).
class Sector : public Component {
 public:
  static void Describe(Fields<Sector>& f);

  float From() const { return from; }
  float To() const { return to; }
  // Whether a point at this angle (degrees in the floor's own turn) lies on the sector.
  bool Covers(float degrees) const;

 private:
  void OnCreate() override;

  float from = 0;
  float to = 30;
  float innerRadius = 0.55f;
  float outerRadius = 2.7f;
  float thickness = 0.4f;
};

// One ring of the tower; its direct children are its sector pieces. It breaks into flying pieces and is put back
// together when it is recycled.
class Floor : public Component {
 public:
  struct TransformState {
    Ref<Object> trans;
    Vec3 localPos{0};
    Vec3 localRotation{0};
  };

  static void Describe(Fields<Floor>& f);

  // Raised with the floor once it has been put back together.
  Observable<Ref<Floor>> OnRecycle() const { return onRecycleEv; }

  // The pieces fly outwards and tumble; the floor recycles itself half a second later.
  void Breakup(float force, float angularScale);
  void Breakup(Color color, float force, float angularScale);
  // Cancels a pending recycle, puts the pieces back and raises the recycle event.
  void Recycle();
  void Reset();
  void ChangeColor(const ColorGroup& group);
  void ChangeColor(Color color);
  // Pauses or resumes its swinging pieces.
  void SetRotatorsEnabled(bool enabled);
  bool IsBroken() const { return broken; }

 private:
  void OnCreate() override;
  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;
  Task<> RecycleLater();

  std::vector<Ref<Rotator>> rotators;
  std::vector<TransformState> transformStates;
  Subject<Ref<Floor>> onRecycleEv;
  Task<> pendingRecycle;
  CancellationSource recycleCancel;
  bool broken = false;
};

// Idle copies of one floor template, kept inactive under a root of their own.
class FloorPool {
 public:
  FloorPool(Ref<Floor> origin, Ref<Object> parent);
  ~FloorPool();
  FloorPool(const FloorPool&) = delete;

  Ref<Floor> Rent();
  int CreatedCount() const { return created; }

 private:
  void Return(Ref<Floor> floor);

  Ref<Floor> origin;
  Ref<Object> root;
  std::vector<Ref<Floor>> idle;
  Subscriptions returns;
  int created = 0;
};

// The pools of a visit by template name, in `VisitServices`. They live under the level game play's object.
class FloorPools {
 public:
  Ref<Floor> RentFromPool(const Ref<Floor>& floorOrigin);
  Ref<Object> GetPoolParent();
  // Every pool disposed, with its idle copies.
  void ClearDictionary() {
    floorPoolDic.clear();
    gamePlay = nullptr;
  }
  const std::map<std::string, std::unique_ptr<FloorPool>>& Pools() const { return floorPoolDic; }

 private:
  Ref<Object> gamePlay;
  std::map<std::string, std::unique_ptr<FloorPool>> floorPoolDic;
};

// The turbo modes' endless supply: a random one of its floors each time.
class TurboFloorFactory : public Component, public IFactory<Floor> {
 public:
  static void Describe(Fields<TurboFloorFactory>& f);
  Ref<Floor> Create() override;

 private:
  std::vector<Ref<Floor>> floors;
};

// The next child of the object's parent; none for the last.
Ref<Object> NextSibling(const Object& object);
Ref<Object> LastChild(const Object& object);

// The object's component of that type, added if it has none.
template <class T>
Ref<T> TryAddComponent(Object& object) {
  return object.GetOrAdd<T>();
}

}  // namespace zembrel::spindrel
