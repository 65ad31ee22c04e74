/*
 * Attaches a click handler to the button on the first frame; an object without a button gets a
 * warning and no sound.
 */
#include "minigames/droviq/screens/click_audio.h"

#include "engine/canvas/button.h"
#include "engine/core/log.h"
#include "minigames/droviq/quote_helper.h"
#include "shell/audio/audio_manager.h"

namespace zembrel::minigames::droviq {

ZEMBREL_COMPONENT(Droviq_ClickAudio);

void Droviq_ClickAudio::Describe(Fields<Droviq_ClickAudio>& f) { f.Add(FIELD(audioIndex)).Add(FIELD(audioName)); }

void Droviq_ClickAudio::OnFirstFrame() {
  const Ref<Button> button = Get<Button>();
  if (!button) {
    LogWarning("{}: Droviq_ClickAudio has no button to give its sound", GetObject().Path());
    return;
  }
  button->SetSound("");
  button->onClick.Subscribe(this, [this] { Play(); });
}

// The sound service is looked up on each click, so a click while there is none passes silently. A
// name wins over the index, which counts only when the name is empty.
void Droviq_ClickAudio::Play() const {
  auto* audio = ServiceIfAny<shell::IAudioManager>();
  if (!audio) return;
  if (audioName.empty()) {
    audio->PlaySfx(audioIndex, {}, true);
  } else {
    audio->PlaySfx(audioName, {}, true);
  }
}

}  // namespace zembrel::minigames::droviq
