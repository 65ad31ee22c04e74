/*
 * Puts a board and the effect layers around it on a canvas, as the base that the effect tests
 * derive from. The constructor works in a fixed order: the dictionary if a language is given, then
 * the audio services, then the screen, and last the board's matrix. Tests find components by
 * searching the tree below the shared screen root and compare places with a matcher that allows a
 * small distance.
 */
#pragma once

#include "effects/board/board_view.h"
#include "engine/canvas/camera.h"
#include "engine/canvas/canvas.h"
#include "engine/core/shared.h"
#include "engine/scene/templates.h"
#include "engine/sprites/skeleton_graphic.h"
#include "services/localization/localization.h"
#include "shell/art/map_reader_manager.h"
#include "shell/audio/audio_manager.h"
#include "support/engine/engine_test.h"

namespace zembrel::effects {

// A board and the layers of effects over it, without a game, in the language of that code if one is given.
class EffectsOnScreen : public test::EngineTest {
 protected:
  explicit EffectsOnScreen(std::string_view language = {}) {
    // Without a language the shared Localization is not touched and keeps the dictionary it has.
    if (!language.empty()) {
      const auto texts = Instantiate("GameLocalization")->Get<services::LocalizationDictionary>();
      Await(texts->LoadAsync(std::string(language)));
      services::Localization::Instance().SetDictionary(texts);
    }
    const Ref<Object> services = Build(R"(
      <AudioManager bgm="Music" sfx="Effects">
        <MapReaderManager/><AudioSourceController name="Music"/><AudioSourceController name="Effects"/>
      </AudioManager>)");
    Provide(services->Get<shell::IAudioManager>());
    Provide(services->Get<shell::MapReaderManager>());

    // The layers name their partners: board="Board" or textScore="Score" repeats the name of an
    // object here, so a rename must change both places.
    screen = Build(R"(
      <Object anchor="fill">
        <ScoreGlow name="Glow" pos="0 670"/>
        <Text name="Score" pos="0 670"/>
        <GemCounters name="Counters" optionTarget="template:GemTarget" pos="0 660" size="984 190">
          <RowLayout/><RtlMirror/>
        </GemCounters>
        <LeftScoreBar name="Bar" pos="0 850"/>
        <BoardView name="Board" blockPref="template:BlockCell" cellsPerSide="8" hasBlockBg="true" size="944 944">
          <MainMatrix/>
        </BoardView>
        <ClearEffectsLayer name="Clears" board="Board"/>
        <ScoreEffectsLayer name="PopUps" board="Board" textScore="Score" animScoreCombo="Glow"/>
        <LevelEffectsLayer name="Level" uisLeftGem="Counters" uiLeftScore="Bar"/>
      </Object>)",
                   Canvas::Create()->GetObject());
    board = The<BoardView>();
    board->CreateMatrix();
  }

  template <class T>
  Ref<T> The() const {
    return screen->GetInChildren<T>();
  }

  // The sprites of the active images and skeletons below that object, joined by " ".
  std::string SpritesUnder(std::string_view name) const {
    std::vector<std::string> names;
    for (const Ref<Image>& image : screen->FindDeep(name)->GetAllInChildren<Image>()) {
      names.push_back(image->GetSprite().Name());
    }
    // Skeletons follow after all images, so the names are grouped by kind and not by their order
    // in the tree.
    for (const Ref<SkeletonGraphic>& skeleton : screen->FindDeep(name)->GetAllInChildren<SkeletonGraphic>()) {
      for (const SkeletonPose::Slot& slot : skeleton->Player().Pose().Slots()) {
        // An empty slot has no attachment and so no sprite to name.
        if (slot.attachment) names.push_back(slot.attachment->sprite.Name());
      }
    }
    return fmt::format("{}", fmt::join(names, " "));
  }

  Ref<Object> screen;
  Ref<BoardView> board;
};

inline auto IsAt(Vec2 screenPos, float tolerance = 0.1f) {
  return testing::Truly([=](Vec2 point) { return glm::distance(point, screenPos) < tolerance; });
}

}  // namespace zembrel::effects
