#pragma once

namespace zembrel::platform {

// The device's audio session, which a full-screen ad may take over while it plays. Nothing on the desktop takes the
// game's sound away, so there both calls do nothing; a platform that has a session `Provide`s one.
class IAudioSession {
 public:
  virtual ~IAudioSession() = default;

  virtual void SetActive(bool active) = 0;
  virtual void SetCategoryToPlayback() = 0;
};

// What the ads call as a full-screen ad closes, so that the game is heard again before its reward is handed out.
struct AudioSession {
  static void SetActive(bool active);
  static void SetCategoryToPlayback();
};

}  // namespace zembrel::platform
