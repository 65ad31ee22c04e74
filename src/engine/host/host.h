#pragma once

#include <memory>

#include "engine/core/shared.h"
#include "engine/host/launch_options.h"

namespace zembrel {

class Clock;
class DataFolder;
class Desktop;
class World;

// One run of the game, with a window or without: a world that has the shipped templates and, as `Shared`, the
// `LaunchOptions`, `DataFolder`, `StoredSettings`, `Device` and a seeded `Random`. Its arguments must outlive it.
class Host {
 public:
  Host(const LaunchOptions& options, const Clock& clock, DataFolder& folder, Desktop& desktop);
  ~Host();

  void RunFrame();
  // A paused game may never be resumed, so everything is saved.
  void SetPaused(bool paused);
  // Tells the game, ends the world and waits for the disk. False if something could not be saved in this run.
  bool Quit();

 private:
  const Clock& clock;
  DataFolder& folder;
  std::unique_ptr<World> world;
  bool allSaved = true;
};

// Like `Provide`, for an instance that belongs to someone else and outlives the world.
template <class T>
void ProvideBorrowed(T& instance) {
  Provide(std::shared_ptr<T>(&instance, [](T*) {}));
}

}  // namespace zembrel
