#pragma once

#include <memory>

#include "engine/core/errors.h"
#include "minigames/kit/game_registry.h"
#include "minigames/pavlune/scope.h"

namespace zembrel::ui {
class UIStack;
}

namespace zembrel::pavlune {

class CameraZoom;
class DownloadLevel_Pavlune;
class GamePlay_Pavlune;

// The game's own services by exact type, for one visit: the panel stack, the play engine, the map camera's zoom and the
// level downloader that its gameplay template names, and the descriptor, catalogues, level container, texts, the
// player's cached values and the level's added seconds that the entry registers. `Instance()` is the one in the scene;
// it is null between an exit and the next entry.
class Pavlune_QuoteHelper : public minigames::GameRegistry<Pavlune_QuoteHelper> {
 public:
  static void Describe(Fields<Pavlune_QuoteHelper>& f);

  void Init() { RegisterWithFind(); }
  // The panel stack, the play engine, the zoom and the downloader that the template names.
  void RegisterWithFind();

 private:
  Ref<ui::UIStack> _uiStack;
  Ref<GamePlay_Pavlune> _gamePlay;
  Ref<CameraZoom> _cameraZoom;
  Ref<DownloadLevel_Pavlune> _downloadLevelPavlune;
};

// The visit's service of exactly T; null, silently, when there is none or no visit.
template <class T>
T* Service() {
  const Pavlune_QuoteHelper* quote = Pavlune_QuoteHelper::Existing();
  return quote ? quote->FindService<T>() : nullptr;
}

// The same, for callers that cannot go on without it: throws InvalidOperation naming T.
template <class T>
T& RequiredService() {
  if (T* service = Service<T>()) return *service;
  throw InvalidOperation(fmt::format("The city game's {} is not available outside a visit", TypeName(typeid(T))));
}

}  // namespace zembrel::pavlune
