#pragma once

#include <string_view>

// The frame's fixed names: methods it calls by name, the first screens, files, the keys of the global pool that the
// game registers, resource types, the endings of UI actions and the languages.
namespace zembrel::frame::FrameConst {

namespace Names {
inline constexpr std::string_view OptionsParentName = "Options";
inline constexpr std::string_view TryInitMethodName = "TryInit";
inline constexpr std::string_view TryRefreshMethodName = "TryRefresh";
inline constexpr std::string_view ResetRefreshedMethodName = "RefreshOnNextUse";
inline constexpr std::string_view SetSingletonInstanceMethodName = "SetSingletonInstance";
inline constexpr std::string_view UiSelectNamePrefix = "Uis";
inline constexpr std::string_view FirstUiGroupNameWhenLoadOverForSelfOnly = "PanelStart";
inline constexpr std::string_view FirstUiGroupNameWhenLoadOver = "HomePanel";
inline constexpr std::string_view FrameConfFileName = "FrameConf.json";
inline constexpr std::string_view GameRegCrossToFrameAssemblyName = "MyGame";
inline constexpr std::string_view GameRegCrossToFrameClassName = "GameUtils";
inline constexpr std::string_view GameRegCrossToFrameMethodName = "RegCrossToFrame";
inline constexpr std::string_view AssemlyNameContainsPanelLoadingComp = "MyGame";
inline constexpr std::string_view PanelLoadingCompName = "PanelLoading";
}  // namespace Names

namespace Path {
inline constexpr std::string_view LoadPathForTypesPathsNames = "Assets/GameRes/Config/TypesPathsNames.asset";
inline constexpr std::string_view TempDirRelativePath = "Temp";
inline constexpr std::string_view PathPrefix = "Assets/GameRes/";
}  // namespace Path

namespace GlobalKey {
inline constexpr std::string_view bgmON = "bgmON";
inline constexpr std::string_view soundON = "soundON";
inline constexpr std::string_view volumeON = "volumeON";
inline constexpr std::string_view volumeFactor = "volumeFactor";
inline constexpr std::string_view PushUi_UseNotSelf = "PushUi_UseNotSelf";
inline constexpr std::string_view PushUiAsync_UseNotSelf = "PushUiAsync_UseNotSelf";
inline constexpr std::string_view PopUi_UseNotSelf = "PopUi_UseNotSelf";
}  // namespace GlobalKey

namespace ResType {
inline constexpr std::string_view UiGroup = "UiGroup";
inline constexpr std::string_view UiThing = "UiThing";
inline constexpr std::string_view FrameBase = "FrameBase";
inline constexpr std::string_view GameBase = "GameBase";
inline constexpr std::string_view Bgm = "Bgm";
inline constexpr std::string_view Sound = "Sound";
inline constexpr std::string_view Picture = "Picture";
inline constexpr std::string_view Icon = "Icon";
inline constexpr std::string_view Material2D = "Material2D";
inline constexpr std::string_view Material = "Material";
inline constexpr std::string_view TextData = "TextData";
inline constexpr std::string_view I18N = "I18N";
inline constexpr std::string_view FontSprite = "FontSprite";
inline constexpr std::string_view AnimEffect = "AnimEffect";
inline constexpr std::string_view ScriptableObject = "ScriptableObject";
inline constexpr std::string_view Config = "Config";
}  // namespace ResType

namespace UiAction {
inline constexpr std::string_view _AnimOn = "_AnimOn";
inline constexpr std::string_view _AnimOff = "_AnimOff";
inline constexpr std::string_view _Refresh = "_Refresh";
inline constexpr std::string_view _Click = "_Click";
inline constexpr std::string_view _PressingStart = "_PressingStart";
inline constexpr std::string_view _Pressing = "_Pressing";
inline constexpr std::string_view _PressingEnd = "_PressingEnd";
inline constexpr std::string_view _OptionAnimUp = "_OptionAnimUp";
inline constexpr std::string_view _OptionAnimDown = "_OptionAnimDown";
}  // namespace UiAction

namespace Language {
inline constexpr std::string_view English = "English";
inline constexpr std::string_view Chinese = "Chinese";
inline constexpr std::string_view Japanese = "Japanese";
inline constexpr std::string_view Korean = "Korean";
}  // namespace Language

namespace ApiNames::Attr {
inline constexpr std::string_view apiInitAttr = "apiInitAttr";
}  // namespace ApiNames::Attr

}  // namespace zembrel::frame::FrameConst
