#pragma once

#include <functional>

#include "engine/async/observable.h"
#include "engine/mesh/lighting.h"
#include "engine/scene/object.h"
#include "minigames/spindrel/scope.h"

namespace zembrel::spindrel {

// What both ways of starting the game do: the descriptor's entry from the host and `GameMgr`'s scene of its own.

// The game's one panel, on the game's own panel stack.
inline constexpr const char* kPanelName = "Spindrel_UIPanel";
inline constexpr int kTargetFrameRate = 60;
// Dusk light on the tower, beside the sun of its template.
inline const Ambient kTowerAmbient{AmbientMode::Flat, Color::FromRgb(0x9a8fc8), 0.6f};

// Every button and toggle under the canvas, inactive ones too, clicks through `play`, which is told whether the
// button revives ("Relive" in its name). These come beside the buttons' own listeners.
void AddClickSounds(Object& canvas, const std::function<void(bool revive)>& play);

// The game's texts join the running dictionary, and again after every change of language, until the subscription
// ends. English stands in for any text that the language's file lacks, or holds damaged.
Subscription MergeTexts();

}  // namespace zembrel::spindrel
