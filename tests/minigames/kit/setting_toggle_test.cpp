/*
 * Drives a settings switch from a tap to the kept setting, the host's volume and the drawn knob
 * and backgrounds. `KeptToggle` supplies the game's side through its overrides and counts the
 * calls in one shared `KeptSettings`, while `FakeAudio` records the volumes it is given. The
 * fixture provides that fake, builds the switch's row from XML and calls `Init`, after which a
 * test taps the track and compares all three.
 */
#include "minigames/kit/setting_toggle.h"

#include <optional>

#include <fmt/format.h>

#include "engine/canvas/button.h"
#include "engine/core/shared.h"
#include "engine/scene/object_tweens.h"
#include "shell/audio/audio_manager.h"
#include "support/engine/engine_test.h"

namespace zembrel::minigames {
namespace {

using shell::ClipId;

// What a game keeps of its switches, and what they asked of it.
struct KeptSettings {
  bool sound = true;
  bool music = false;
  int clicks = 0;
  int changes = 0;
};

// A game that keeps sound and music but no vibration, and slides the knob 60 units either side of its track's middle.
class KeptToggle : public SettingToggle {
 public:
  static constexpr float kKnobX = 60;

 private:
  // Returns a pointer into the shared settings, so that a flip changes the very values the tests
  // read. Null means that the game does not keep this kind.
  bool* Setting() const override {
    KeptSettings& kept = Shared<KeptSettings>();
    switch (type) {
      case E_SoundAndMusicType::Sound: return &kept.sound;
      case E_SoundAndMusicType::Music: return &kept.music;
      case E_SoundAndMusicType::Vibrate: break;
    }
    return nullptr;
  }
  Tween SlideKnob(const Ref<Object>& knob, bool on, float seconds) override {
    return TweenAnchoredPosition(knob, {on ? kKnobX : -kKnobX, 0}, seconds);
  }
  void Click() override { ++Shared<KeptSettings>().clicks; }
  void OnChanged() override { ++Shared<KeptSettings>().changes; }
};

ZEMBREL_COMPONENT(KeptToggle);

// The host's volumes as the switches set them.
class FakeAudio : public shell::IAudioManager {
 public:
  // Empty until a volume is set, which tells a switch that left a volume alone from one that set
  // it to 0.
  std::optional<float> sfx, bgm;

  void PlaySfx(const ClipId&, float, Complete, bool, bool) override {}
  void PlayBgm(const ClipId&, Complete, bool, bool) override {}
  void SetSfxVolume(float value) override { sfx = value; }
  void SetBgmVolume(float value) override { bgm = value; }
  void StopBgm() override {}
  void StopSfx(const ClipId&) override {}
  void LoopSfx(const ClipId&, CancellationToken) override {}
  void PlayLoopBGM(const ClipId&) override {}
  void StopLoopBGM(const ClipId&) override {}
  Task<> Init(CancellationToken) override { co_return; }
};

class KitSettingToggle : public test::EngineTest {
 protected:
  KitSettingToggle() {
    auto fake = std::make_shared<FakeAudio>();
    // The service takes over ownership below; this plain pointer is kept only so that tests can
    // read and reset the fake.
    audio = fake.get();
    Provide<shell::IAudioManager>(std::move(fake));
  }

  Ref<KeptToggle> BuildSwitch(const std::string& type) {
    const std::string xml = fmt::format(R"(<Canvas><Object name="Row" size="300 100">
          <KeptToggle type="{}" onImage="On" offImage="Off" toggleImage="Knob" button="Track"/>
          <Image name="On"/>
          <Image name="Off"/>
          <Image name="Knob" size="60 60"/>
          <Image name="Track" size="300 100"><Button/></Image>
        </Object></Canvas>)",
                                        type);
    row = Build(xml)->Child(0);
    Frames(1);
    const Ref<KeptToggle> toggle = row->Get<KeptToggle>();
    toggle->Init();
    return toggle;
  }
  // Where the knob ends, and which background shows.
  void ExpectDrawn(bool on) {
    // Gives the knob's slide time to end; its position is compared with the end point, not with
    // one on the way.
    Wait(0.5);
    EXPECT_FLOAT_EQ(row->Find("Knob")->AnchoredPosition().x, on ? KeptToggle::kKnobX : -KeptToggle::kKnobX);
    EXPECT_EQ(row->Find("On")->IsActive(), on);
    EXPECT_EQ(row->Find("Off")->IsActive(), !on);
  }

  FakeAudio* audio = nullptr;
  Ref<Object> row;
};

// Sound starts on, so the tap must set the effects' volume to 0 and leave the music's unset; music
// starts off, so its tap must set 1 and leave the effects' unset.
TEST_F(KitSettingToggle, ATapFlipsTheKeptSettingAndTheHostsVolumeOfItsKind) {
  const struct {
    std::string type;
    bool before;
    std::optional<float> sfx, bgm;
  } cases[] = {{"Sound", true, 0.f, std::nullopt}, {"Music", false, std::nullopt, 1.f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // The shared settings and the fake outlive one round of the loop, so both start afresh for
    // each case.
    Shared<KeptSettings>() = {};
    *audio = FakeAudio();
    const Ref<KeptToggle> toggle = BuildSwitch(c.type);
    EXPECT_EQ(toggle->IsOn(), c.before);
    ExpectDrawn(c.before);

    Tap("Row/Track");
    EXPECT_EQ(toggle->IsOn(), !c.before);
    ExpectDrawn(!c.before);
    EXPECT_EQ(audio->sfx, c.sfx);
    EXPECT_EQ(audio->bgm, c.bgm);
    EXPECT_EQ(Shared<KeptSettings>().clicks, 1);
    EXPECT_EQ(Shared<KeptSettings>().changes, 1);

    // A panel shown again inits its switches again: one tap is still one flip.
    toggle->Init();
    Tap("Row/Track");
    EXPECT_EQ(toggle->IsOn(), c.before);
    // If the second `Init` had added another tap handler, this would be 3 and the setting would
    // have flipped twice.
    EXPECT_EQ(Shared<KeptSettings>().clicks, 2);
    // Removes the whole canvas, so that the next case's "Row/Track" names only its own row.
    row->Parent()->Destroy();
    Frames(1);
  }
}

// `Setting` returns null for this kind. Both backgrounds stay active and the knob stays put, just
// as the XML built them, because nothing is drawn for a state that does not exist; the tap still
// counts as a click but not as a change.
TEST_F(KitSettingToggle, ASwitchWhoseSettingTheGameDoesNotKeepOnlyClicks) {
  const Ref<KeptToggle> toggle = BuildSwitch("Vibrate");
  const Vec2 knob = row->Find("Knob")->AnchoredPosition();
  Tap("Row/Track");
  Wait(0.5);
  EXPECT_FALSE(toggle->IsOn());
  EXPECT_EQ(row->Find("Knob")->AnchoredPosition(), knob);
  EXPECT_TRUE(row->Find("On")->IsActive());
  EXPECT_TRUE(row->Find("Off")->IsActive());
  EXPECT_EQ(audio->sfx, std::nullopt);
  EXPECT_EQ(audio->bgm, std::nullopt);
  EXPECT_EQ(Shared<KeptSettings>().clicks, 1);
  EXPECT_EQ(Shared<KeptSettings>().changes, 0);
}

}  // namespace
}  // namespace zembrel::minigames
