#pragma once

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

// The game's own services by exact type, in its gameplay template: the panel stack, the play engine, the map camera's
// zoom, the level downloader and the descriptor. `Instance()` is the one in the scene; it is null between an exit and
// the next entry.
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
  // Null, with an error log naming the type, when nothing is registered under exactly T.
  template <class T>
  T* GetService() const {
    return locator.GetService<T>();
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

}  // namespace zembrel::pavlune
