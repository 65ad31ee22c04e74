#include "engine/host/host.h"

#include "engine/audio/mixer.h"
#include "engine/canvas/keyboard.h"
#include "engine/core/clock.h"
#include "engine/core/install.h"
#include "engine/core/memory.h"
#include "engine/core/random.h"
#include "engine/host/data_folder.h"
#include "engine/host/device.h"
#include "engine/host/stored_settings.h"
#include "engine/scene/templates.h"
#include "engine/scene/world.h"

namespace zembrel {

Host::Host(const LaunchOptions& options, const Clock& clock, DataFolder& folder, Desktop& desktop)
    : clock(clock), folder(folder), world(std::make_unique<World>(clock)) {
  KeepLargeBlocksApart();
  Shared<LaunchOptions>() = options;
  Shared<LaunchOptions>().dataFolder = folder.Path();
  Shared<Random>().Seed(options.seed ? *options.seed : SeedFromEntropy());
  ProvideBorrowed(folder);
  Provide(std::make_shared<StoredSettings>(folder));
  Provide(std::make_shared<Device>(desktop, folder));
  Shared<Keyboard>().readClipboard = [&desktop] { return desktop.Clipboard(); };
  Shared<Keyboard>().writeClipboard = [&desktop](const std::string& text) { desktop.SetClipboard(text); };
  Shared<Templates>().AddFolder(AssetFolder() / "templates");
}

Host::~Host() { Quit(); }

void Host::RunFrame() {
  folder.Poll();
  folder.WriteRefusedAgain(clock.Seconds());
  world->Tick();
  Shared<StoredSettings>().Save();
}

void Host::SetPaused(bool paused) {
  world->SetPaused(paused);
  Shared<Mixer>().SetSuspended(paused);
  Shared<StoredSettings>().Save();
  if (paused) folder.WriteRefusedAgain(std::nullopt);
}

bool Host::Quit() {
  if (world) {
    world->Quit();
    folder.WriteRefusedAgain(std::nullopt);
    // Callbacks run while the world that they belong to is still there; ending it may write some more. Only the
    // reports of changes made by now run: a change that one of them asks for is made by the last flush, unreported.
    allSaved = folder.Flush();
    folder.Poll();
    world.reset();
    allSaved = folder.Flush() && allSaved;
  }
  return allSaved;
}

}  // namespace zembrel
