/*
 * Looks up the platform's session at each call and passes the call on, so a session provided later
 * is used from then on.
 */
#include "platform/audio_session.h"

#include "engine/core/shared.h"

namespace zembrel::platform {

void AudioSession::SetActive(bool active) {
  if (IAudioSession* session = FindShared<IAudioSession>()) session->SetActive(active);
}

void AudioSession::SetCategoryToPlayback() {
  if (IAudioSession* session = FindShared<IAudioSession>()) session->SetCategoryToPlayback();
}

}  // namespace zembrel::platform
