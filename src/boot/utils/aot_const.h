#pragma once

#include <string>
#include <vector>

#include "engine/scene/component.h"

namespace zembrel::boot {

// The boot's constants: how it enters the frame, where its own resources sit in the bundles, and the keys of its
// stored settings. A copy kept with the start scene may carry other values.
struct AotConstClass {
  static void Describe(Fields<AotConstClass>& f);

  std::string GameId = "qyv.Zembrel";
  std::string AppAotVersion = "1.0";
  std::string AotAbNameContain = "aot";  // what the names of the bundles of boot assets hold
  std::string DefaultLangTypeAOT = "English";
  std::string AotI18nLoadPath = "Assets/GameRes/AOT/AotI18N.json";
  std::string AotConstConfigLoadPath = "Assets/GameRes/AOT/AotConstConfig.json";
  std::string AotLoadingPanelPrefabLoadPath = "Assets/GameRes/AOT/PanelLoading.prefab";
  // A code image named N is the bundles' asset at prefix + N + suffix.
  std::string AssemblyLoadPathPrefix = "Assets/GameRes/Assembly/";
  std::string AssemblyNameSuffix = ".txt";
  std::string AssemblyAbNameContain = "assembly";  // what the names of the bundles of code images hold
  std::string EntranceAssemblyName = "MyFrame";
  std::string EntranceClassName = "Entrance";
  std::string EntranceMethodName = "Main";
  std::string EntranceMethodNameForLoadingFinished = "WhenLoadingFinished";
  // The code images of the build, by name, as the scene lists them.
  std::vector<std::string> metaAssemblyNames;
  std::vector<std::string> hotAssemblyNames;
};

// The players and editors whose folders differ. The game itself runs as the Linux player.
enum class RuntimePlatform {
  LinuxPlayer,
  WindowsPlayer,
  OSXPlayer,
  LinuxEditor,
  WindowsEditor,
  OSXEditor,
  Android,
  IPhonePlayer
};

// The start scene's record of the build and its folders, reached through `AotConst::Its()`.
class AotConst : public Component {
 public:
  static void Describe(Fields<AotConst>& f);

  // The first active one in the scene, kept from then on; empty when the scene has none. Every read records the
  // folders, once per run.
  static Ref<AotConst> Its();
  static void SetIts(Ref<AotConst> value);

  // Takes the platform and the folders from the engine the first time only.
  void SaveApplicationData();

  // The writable folder, ending in "/": in the editor and on the Windows and Mac players the streamed folder beside
  // the data, elsewhere the persistent folder.
  std::string GetPersistentDirPath() const;
  // The shipped streamed files, ending in "/".
  std::string GetReadOnlyStreamingDirPath() const;
  // What goes before a file's path to make an address of it: "file://", "jar:file://" on Android, or nothing.
  std::string GetFileUrlPrefix() const;
  RuntimePlatform GetCurrPlatform() const { return platform; }
  // Where the downloaded bundles and their versions are kept: the writable folder followed by "Bundles".
  std::string GetBundleDownloadDataPath() const { return GetPersistentDirPath() + "Bundles"; }
  std::string GetSaveKeyForAOTLangType() const { return aotConst.GameId + "-LangType"; }
  std::string GetSaveKeyForMustUpdate() const { return aotConst.GameId + "-MustUpdate"; }

  AotConstClass aotConst;
  RuntimePlatform platform = RuntimePlatform::LinuxPlayer;
  std::string dataPath;
  std::string persistentDataPath;
  std::string streamingAssetsPath;
  bool inEditor = false;

 private:
  void OnFirstFrame() override;
};

}  // namespace zembrel::boot
