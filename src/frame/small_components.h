#pragma once

#include <string>
#include <vector>

#include "engine/assets/sprite.h"
#include "engine/async/task.h"
#include "engine/audio/audio_clip.h"
#include "frame/life_cycle.h"

namespace zembrel {
class Canvas;
class Graphic;
class Image;
}  // namespace zembrel

// Small components that screens put on their objects in templates. The timed ones run their effect each time they are
// refreshed, and stop with their object.
namespace zembrel::frame {

// Remembers its object's state when it initialises, and runs `CorTime` at every refresh; a new refresh starts another
// run beside the last.
class TimeFeature : public MyCachedMono {
 public:
  static void Describe(Fields<TimeFeature>& f) { f.Base<MyCachedMono>(); }

 protected:
  void Init() override { Record(); }
  void Refresh() override;
  virtual void Record() {}
  virtual Task<> CorTime(CancellationToken token) = 0;
};

// A timed member that works on the colour of its object's graphic (its image's, when it has several), remembered when
// it initialises.
class TimeColoured : public TimeFeature {
 protected:
  void Record() override;

  Ref<Graphic> graphic;
  Color color;
};

// Shows and hides its object every `interval` seconds, for as long as it runs: every graphic on and below it, its
// image and its labels alike, in the colours they had when it initialised. Switched off, it stops with them all shown
// as remembered, and it blinks again when it is switched back on. A new refresh starts the blink afresh.
class TimeBlink : public TimeFeature {
 public:
  static void Describe(Fields<TimeBlink>& f);
  float interval = 0.5f;

 protected:
  void Record() override;
  void Refresh() override;
  Task<> CorTime(CancellationToken token) override;
  void OnEnable() override;
  void OnDisable() override;

 private:
  void Start();
  void ShowAll(bool shown);

  std::vector<std::pair<Ref<Graphic>, Color>> graphics;
  CancellationSource blinking;
  bool stoppedByDisable = false;
};

// From its own colour to `toColor` between `startTime` and `endTime`; with `loop`, again every `loopInterval`.
class TimeColor : public TimeColoured {
 public:
  static void Describe(Fields<TimeColor>& f);
  Color toColor;
  float startTime = 0;
  float endTime = 0;
  bool loop = false;
  float loopInterval = 0;

 protected:
  Task<> CorTime(CancellationToken token) override;
};

// Switches the component named `componentName` on or off after `delay`, from the state it had at first.
class TimeEnable : public TimeFeature {
 public:
  static void Describe(Fields<TimeEnable>& f);
  std::string componentName;
  bool setActiveOrInactive = true;
  float delay = 0;

 protected:
  void Record() override;
  Task<> CorTime(CancellationToken token) override;

 private:
  Ref<Component> target;
  bool wasEnabled = true;
};

// From its own scale to that scale times the factors between `startTime` and `endTime`; -1 leaves an axis.
class TimeExpand : public TimeFeature {
 public:
  static void Describe(Fields<TimeExpand>& f);
  float xFactor = 1;
  float yFactor = 1;
  float zFactor = 1;
  float startTime = 0;
  float endTime = 0;

 protected:
  void Record() override { scale = GetObject().LocalScale(); }
  Task<> CorTime(CancellationToken token) override;

 private:
  Vec3 scale{1};
};

// Plays `sprites` on its image, one every `interval`, once or in a loop. Several can share an object by `animName`.
class TimeSimpleAnim : public TimeFeature {
 public:
  static void Describe(Fields<TimeSimpleAnim>& f);

  // The player of that name on the object, the last first; empty when there is none.
  static Ref<TimeSimpleAnim> GetPlayer(const Object& object, const std::string& animName);
  static void Play(const Object& object, const std::string& animName, bool replay = false);
  static void Stop(const Object& object, const std::string& animName);
  static void StopAll(const Object& object);

  void Play(bool replay = false);
  void Stop();
  bool IsPlay() const { return isPlay; }

  std::string animName;
  std::vector<Sprite> sprites;
  float interval = 0.1f;
  bool loop = false;
  bool autoStart = true;

 protected:
  void Init() override;
  void Refresh() override {}
  Task<> CorTime(CancellationToken token) override;

 private:
  Ref<Image> image;
  CancellationSource playing;
  bool isPlay = false;
};

// Puts its object back into the object pool after `delay`, or destroys it then without `useCache`.
class TimeDelayDestroy : public MyCachedMono {
 public:
  static void Describe(Fields<TimeDelayDestroy>& f);
  void PutIntoCache();

  float delay = 0;
  bool useCache = true;

 protected:
  void Refresh() override;

 private:
  static Task<> PutLater(Ref<TimeDelayDestroy> self, float delay, CancellationToken token);

  CancellationSource scheduled;
};

// Shows `target` only on the kinds of device it is meant for.
class FnActiveForDiffPlatform : public MyMono {
 public:
  static void Describe(Fields<FnActiveForDiffPlatform>& f);
  Ref<Object> target;
  bool activeInPC = true;
  bool activeInMobile = true;

 protected:
  void Init() override;
};

// Plays its clip at each refresh: as the main music, looping, or as a sound that a second start within 0.1 s skips.
class FnClip : public MyCachedMono {
 public:
  static void Describe(Fields<FnClip>& f);
  bool isBgm = false;
  AudioClip clip;
  float volume = 1;
  float pitch = 1;

 protected:
  void Refresh() override;
};

// Keeps the size on screen that it had at first, under any parent.
class FnKeepOriginSize : public MyCachedMono {
 protected:
  void Init() override;
  void Refresh() override;

 private:
  Vec2 _originGlobalScale{1};
};

// Moves along its own axes at `speed` units a second toward `angle`, on every fixed step.
class FnMove : public MyCachedMono {
 public:
  static void Describe(Fields<FnMove>& f);
  float angle = 0;
  float speed = 0;

 protected:
  void Init() override;
  void Refresh() override {}

 private:
  void OnFixedStep() override;

  Vec2 _velocity{0};
};

// Draws lower objects in front: its sorting order is floor(world y x -10), kept up every frame unless static.
class FnVarySorting : public MyCachedMono {
 public:
  static void Describe(Fields<FnVarySorting>& f);
  void SetSpriteRender(Ref<Canvas> sorted) { sr = std::move(sorted); }

  Ref<Canvas> sr;
  bool isStaticThing = false;

 protected:
  void Init() override;
  void Refresh() override { Apply(); }

 private:
  void OnUpdate() override;
  void Apply();
};

// Each time its object is switched on, every active graphic on and below it fades in from clear; not while a fade
// still runs. Entrances keep their runs to themselves, so that one on a screen of the current build starts nothing of
// the frame's named tasks.
class UiAnimColor : public MyMono {
 public:
  static void Describe(Fields<UiAnimColor>& f);
  float duration = 0.2f;

 protected:
  void OnEnable() override;

 private:
  Task<> Run();

  bool running = false;
};

// Each time its object is switched on, it grows from `startRatio` of its size back to its size; not while it still
// grows.
class UiAnimExpandOnce : public MyMono {
 public:
  static void Describe(Fields<UiAnimExpandOnce>& f);
  float startRatio = 0.7f;
  float duration = 0.1f;

 protected:
  void OnEnable() override;

 private:
  Task<> Run();

  Vec3 originSize{0};
  bool running = false;
};

}  // namespace zembrel::frame
