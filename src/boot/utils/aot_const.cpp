#include "boot/utils/aot_const.h"

#include "boot/utils/scope.h"
#include "engine/core/install.h"
#include "engine/core/shared.h"
#include "engine/host/data_folder.h"
#include "engine/scene/world.h"

namespace zembrel::boot {
namespace {

// Kept for the run.
struct KeptAotConst {
  Ref<AotConst> cached;
};

Ref<AotConst>& Cached() { return Shared<KeptAotConst>().cached; }

// Where the engine keeps the writable and the streamed files beside its data rather than in folders of their own.
bool KeepsFilesBesideData(const AotConst& aot) {
  switch (aot.platform) {
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::OSXPlayer:
    case RuntimePlatform::LinuxEditor:
    case RuntimePlatform::WindowsEditor:
    case RuntimePlatform::OSXEditor: return true;
    default: return aot.inEditor;
  }
}

}  // namespace

ZEMBREL_COMPONENT(AotConst);

void AotConstClass::Describe(Fields<AotConstClass>& f) {
  f.Add(FIELD(GameId));
  f.Add(FIELD(AppAotVersion));
  f.Add(FIELD(AotAbNameContain));
  f.Add(FIELD(DefaultLangTypeAOT));
  f.Add(FIELD(AotI18nLoadPath));
  f.Add(FIELD(AotConstConfigLoadPath));
  f.Add(FIELD(AotLoadingPanelPrefabLoadPath));
  f.Add(FIELD(AssemblyLoadPathPrefix));
  f.Add(FIELD(AssemblyNameSuffix));
  f.Add(FIELD(AssemblyAbNameContain));
  f.Add(FIELD(EntranceAssemblyName));
  f.Add(FIELD(EntranceClassName));
  f.Add(FIELD(EntranceMethodName));
  f.Add(FIELD(EntranceMethodNameForLoadingFinished));
  f.Add(FIELD(metaAssemblyNames));
  f.Add(FIELD(hotAssemblyNames));
}

void AotConst::Describe(Fields<AotConst>& f) { f.Add(FIELD(aotConst)); }

Ref<AotConst> AotConst::Its() {
  Ref<AotConst>& cached = Cached();
  if (!cached) cached = World::Current().FindComponent<AotConst>();
  if (cached) cached->SaveApplicationData();
  return cached;
}

void AotConst::SetIts(Ref<AotConst> value) { Cached() = std::move(value); }

void AotConst::OnFirstFrame() {
  SetIts(Ref<AotConst>(this));
  SaveApplicationData();
}

void AotConst::SaveApplicationData() {
  if (!dataPath.empty()) return;
  // A desktop build keeps its data and its writable files in the player's data folder; the read-only streamed files
  // are the ones it ships, its baked assets.
  const std::string folder = Shared<DataFolder>().Path().generic_string();
  dataPath = folder;
  persistentDataPath = folder;
  streamingAssetsPath = AssetFolder().generic_string();
  platform = RuntimePlatform::LinuxPlayer;
  inEditor = false;
}

std::string AotConst::GetPersistentDirPath() const {
  return KeepsFilesBesideData(*this) ? dataPath + "/StreamingAssets/" : persistentDataPath + "/";
}

std::string AotConst::GetReadOnlyStreamingDirPath() const {
  return KeepsFilesBesideData(*this) ? dataPath + "/StreamingAssets/" : streamingAssetsPath + "/";
}

std::string AotConst::GetFileUrlPrefix() const {
  switch (platform) {
    case RuntimePlatform::WindowsPlayer:
    case RuntimePlatform::WindowsEditor:
    case RuntimePlatform::IPhonePlayer: return "file://";
    case RuntimePlatform::Android: return "jar:file://";
    default: return "";
  }
}

}  // namespace zembrel::boot
