#pragma once

#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace zembrel::boot {

// The start scene's switches, reached through `SceneDefault::Its()`. When it is made it chooses the game manager that
// runs: the current build's, or none when the older build runs alone. It hands the frame its share of the switches.
class SceneDefault : public Component {
 public:
  static void Describe(Fields<SceneDefault>& f);

  // The first active one in the scene, kept from then on; empty when the scene has none.
  static Ref<SceneDefault> Its();
  static void SetIts(Ref<SceneDefault> value);

  // Copies the switches into `Shared<roads::StartScene>()`.
  void ShareWithFrame() const;

  bool useStreaming = false;
  bool useUpdate = false;
  // The content folder of the realtime service, the embedded one's unless the game plays on a hosted one.
  std::string donwloadUrl = "http://127.0.0.1/Bundles/";
  bool useDebug = false;
  bool useBundleLog = false;
  bool useAd = false;
  bool useSelfOnly = false;
  bool usePanelLoadingPref = false;
  bool useTest = false;
  Ref<Object> frameThingsParent;
  // For the frame's test start: objects brought to life at once, and objects switched on one per frame after that.
  std::vector<Ref<Object>> thingsNeedInit;
  std::vector<Ref<Object>> activeWhenLoadOver;
  // The asset of the frame's built-in configuration, used when no downloaded one has any text.
  std::string frameConf;
  // The build's own code images, by asset path, searched by name when an update brings none: these first.
  std::vector<std::string> hotUpdateAssemblies;
  std::vector<std::string> metaAssemblies;

 private:
  void OnCreate() override;
};

}  // namespace zembrel::boot
