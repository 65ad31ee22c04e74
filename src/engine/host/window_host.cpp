#include "engine/host/window_host.h"

#include <SDL.h>

#include <csignal>
#include <thread>

#include "engine/assets/assets.h"
#include "engine/audio/mixer.h"
#include "engine/canvas/input.h"
#include "engine/host/application.h"
#include "engine/host/data_folder.h"
#include "engine/host/frame_pacer.h"
#include "engine/host/host.h"
#include "engine/host/system_desktop.h"
#include "engine/host/window.h"
#include "engine/host/window_input.h"
#include "engine/render/kept_picture.h"
#include "engine/render/renderer.h"
#include "engine/render/viewport.h"
#include "engine/scene/world.h"
#include "engine/view/pass.h"

namespace zembrel {
namespace {

// A signal may land on another thread and not end the wait for events, so a minimised game looks up this often.
constexpr int kIdleWaitMs = 250;

bool IsOnThisMachine(const std::string& server) {
  const auto names = [&](const char* host) { return server.find(std::string("://") + host) != std::string::npos; };
  return server.empty() || names("localhost") || names("127.") || names("[::1]");
}

// The frame loop of a game in a window.
class WindowHost {
 public:
  explicit WindowHost(const LaunchOptions& options)
      : folder(options.dataFolder.empty() ? DataFolder::DefaultPath() : options.dataFolder),
        desktop(IsOnThisMachine(options.server)),
        host(options, pacer, folder, desktop) {
    window.SetIcon(Shared<Assets>().ReadPicture("icon.png"));
    TakeWindowShape();
  }

  // False if something could not be saved.
  bool Run() {
    Shared<Mixer>().SetSpeaker(OpenSpeaker());
    const Application& application = Shared<Application>();
    while (!application.quitRequested) {
      if (World::Current().IsPaused()) {
        SDL_WaitEventTimeout(nullptr, kIdleWaitMs);
      }
      std::this_thread::sleep_for(std::chrono::duration<double>(pacer.NextFrame(application.targetFrameRate)));
      for (SDL_Event event; SDL_PollEvent(&event) != 0;) {
        RunGuarded([&] { Handle(event); });
      }
      if (!World::Current().IsPaused()) {
        TakeWindowShape();
        host.RunFrame();
        RunGuarded([&] { UpdateTextInput(PointerViewport()); });
        SDL_ShowCursor(Shared<Input>().IsCursorHidden() ? SDL_DISABLE : SDL_ENABLE);
        RunGuarded([&] { Draw(); });
      }
    }
    return host.Quit();
  }

 private:
  // The screen has the window's shape, so the window shows no bars.
  void TakeWindowShape() {
    const glm::ivec2 size = window.SizeInPoints();
    if (SetScreenShape(static_cast<float>(size.x), static_cast<float>(size.y))) World::Touch();
  }

  Viewport PointerViewport() const {
    const glm::ivec2 size = window.SizeInPoints();
    return {size.x, size.y};
  }

  void Handle(const SDL_Event& event) {
    if (event.type == SDL_QUIT) {
      Shared<Application>().quitRequested = true;
    } else if (event.type == SDL_WINDOWEVENT) {
      HandleWindowChange(event.window.event);
    } else {
      ReportInput(event, PointerViewport());
    }
  }

  void HandleWindowChange(int change) {
    drawnSerial.reset();
    picture.Forget();
    switch (change) {
      case SDL_WINDOWEVENT_HIDDEN:
      case SDL_WINDOWEVENT_MINIMIZED: host.SetPaused(true); break;
      case SDL_WINDOWEVENT_SHOWN:
      case SDL_WINDOWEVENT_MAXIMIZED:
      case SDL_WINDOWEVENT_RESTORED: host.SetPaused(false); break;
      case SDL_WINDOWEVENT_FOCUS_GAINED:
        host.SetPaused(false);  // Wayland does not say when a window is restored
        World::Current().SetFocused(true);
        break;
      case SDL_WINDOWEVENT_FOCUS_LOST:
        Shared<Input>().ReleaseAll();
        World::Current().SetFocused(false);
        break;
      default: break;
    }
  }

  // Draws only what changed visibly since the frame that is shown, and presents nothing when nothing did.
  void Draw() {
    const DrawList& frame = BuildFrame();
    if (std::exchange(drawnSerial, frame.Serial()) == frame.Serial()) return;
    const glm::ivec2 size = window.SizeInPixels();
    if (!picture.Draw(renderer, frame, size, window.KeepsPicture())) return;
    window.Present();
    // The first picture is the splash, which stays for a while whatever the frames do and takes no input.
    renderer.Ready();
  }

  DataFolder folder;
  Window window;
  Renderer renderer{Renderer::Strategy::Detect, Renderer::Readying::WhenAsked};
  SystemDesktop desktop;
  SystemClock systemClock;
  FramePacer pacer{systemClock};
  Host host;
  std::optional<std::uint64_t> drawnSerial;
  KeptPicture picture;  // what the window shows
};

}  // namespace

int RunInWindow(const LaunchOptions& options, const std::function<void()>& start) {
  // SDL turns SIGTERM and SIGINT into a request to quit. Closing the terminal should save the game too.
  std::signal(SIGHUP, [](int) { std::raise(SIGTERM); });
  WindowHost windowHost(options);
  start();
  return windowHost.Run() ? EXIT_SUCCESS : EXIT_FAILURE;
}

}  // namespace zembrel
