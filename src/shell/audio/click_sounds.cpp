/*
 * Connects clicks to the audio manager. Two components replace the sound of the button on their
 * object from the first frame on, and the third handles pointer clicks itself.
 */
#include "shell/audio/click_sounds.h"

#include "engine/canvas/button.h"
#include "engine/core/shared.h"
#include "shell/audio/audio_manager.h"

namespace zembrel::shell {
namespace {

void PlayOnClick(Component& owner, ClipId clip, bool safePlay) {
  const Ref<Button> button = owner.Get<Button>();
  button->SetSound("");
  // Forced, so that taps less than 0.1 s apart all sound.
  button->onClick.Subscribe(&owner,
                            [clip, safePlay] { Provided<IAudioManager>().PlaySfx(clip, nullptr, true, safePlay); });
}

}  // namespace

ZEMBREL_COMPONENT(BtnPlaySound);
ZEMBREL_COMPONENT(ClickAudio);
ZEMBREL_COMPONENT(ClickPlaySound);

void BtnPlaySound::OnFirstFrame() { PlayOnClick(*this, soundLogicName, true); }

void ClickAudio::OnFirstFrame() { PlayOnClick(*this, audioIndex, false); }

// Not forced, so a second click within 0.1 s stays silent.
void ClickPlaySound::OnPointerClick(const PointerEvent&) { Provided<IAudioManager>().PlaySfx(soundLogicName); }

}  // namespace zembrel::shell
