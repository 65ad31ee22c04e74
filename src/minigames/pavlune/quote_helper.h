#pragma once

#include <memory>

#include "engine/core/errors.h"
#include "minigames/kit/scene_singleton.h"
#include "minigames/kit/service_locator.h"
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
class Pavlune_QuoteHelper : public minigames::SceneSingleton<Pavlune_QuoteHelper> {
 public:
  static void Describe(Fields<Pavlune_QuoteHelper>& f);

  void Init() { RegisterWithFind(); }
  // The panel stack, the play engine, the zoom and the downloader that the template names.
  void RegisterWithFind();

  template <class T>
  void AddService(Ref<T> service) {
    locator.AddService(service);
  }
  template <class T>
  void AddService(std::shared_ptr<T> service) {
    locator.AddService(std::move(service));
  }
  // Null, with an error log naming the type, when nothing is registered under exactly T.
  template <class T>
  T* GetService() const {
    return locator.GetService<T>();
  }
  // Null, silently: for optional services.
  template <class T>
  T* FindService() const {
    return locator.FindService<T>();
  }
  // The plain service of exactly T, kept alive for as long as the caller holds it; null, logged, when there is none.
  template <class T>
  std::shared_ptr<T> HoldService() const {
    return locator.Hold<T>();
  }
  int Count() const { return locator.Count(); }
  void Dispose() { locator.Dispose(); }
  // Empties the locator and destroys the object that carries it.
  static void ClearInstance();

 private:
  Ref<ui::UIStack> _uiStack;
  Ref<GamePlay_Pavlune> _gamePlay;
  Ref<CameraZoom> _cameraZoom;
  Ref<DownloadLevel_Pavlune> _downloadLevelPavlune;
  minigames::ServiceLocator locator;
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
