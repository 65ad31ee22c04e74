#pragma once

#include <string>

#include "engine/scene/component.h"

namespace zembrel::boot {

// The boot's constants: how it enters the frame, where its own resources sit in the bundles, and the keys of its
// stored settings. A copy kept with the start scene may carry other values.
struct AotConstClass {
  static void Describe(Fields<AotConstClass>& f);

  std::string GameId = "qyv.Zembrel";
  std::string AppAotVersion = "1.0";
  std::string DefaultLangTypeAOT = "English";
  std::string AotI18nLoadPath = "Assets/GameRes/AOT/AotI18N.json";
  std::string AotConstConfigLoadPath = "Assets/GameRes/AOT/AotConstConfig.json";
  std::string AotLoadingPanelPrefabLoadPath = "Assets/GameRes/AOT/PanelLoading.prefab";
  // A code image named N is the bundles' asset at prefix + N + suffix.
  std::string AssemblyLoadPathPrefix = "Assets/GameRes/Assembly/";
  std::string AssemblyNameSuffix = ".txt";
  std::string EntranceAssemblyName = "MyFrame";
  std::string EntranceClassName = "Entrance";
  std::string EntranceMethodName = "Main";
  std::string EntranceMethodNameForLoadingFinished = "WhenLoadingFinished";
};

// The start scene's record of the build and its folders, reached through `AotConst::Its()`.
class AotConst : public Component {
 public:
  static void Describe(Fields<AotConst>& f);

  // The first active one in the scene, kept from then on; empty when the scene has none. Every read records the
  // folders, once per run.
  static Ref<AotConst> Its();
  static void SetIts(Ref<AotConst> value);

  // Takes the folders from the engine the first time only.
  void SaveApplicationData();

  // The writable folder, ending in "/".
  std::string GetPersistentDirPath() const;
  std::string GetReadOnlyStreamingDirPath() const;
  // Where the downloaded bundles and their versions are kept: the writable folder followed by "Bundles".
  std::string GetBundleDownloadDataPath() const { return GetPersistentDirPath() + "Bundles"; }
  std::string GetSaveKeyForAOTLangType() const { return aotConst.GameId + "-LangType"; }
  std::string GetSaveKeyForMustUpdate() const { return aotConst.GameId + "-MustUpdate"; }

  AotConstClass aotConst;
  std::string dataPath;
  std::string persistentDataPath;
  std::string streamingAssetsPath;

 private:
  void OnFirstFrame() override;
};

}  // namespace zembrel::boot
