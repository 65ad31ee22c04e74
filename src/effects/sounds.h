/*
 * Plays a named sound through the audio manager that the service locator holds.
 */
#pragma once

#include "shell/audio/audio_manager.h"
#include "shell/service_locator.h"

namespace zembrel::effects {

inline void PlaySfx(std::string name, float pitch = 1) {
  shell::GetService<shell::IAudioManager>().PlaySfx(std::move(name), pitch);
}

}  // namespace zembrel::effects
