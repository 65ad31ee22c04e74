#pragma once

namespace zembrel::test {

inline constexpr const char* kSaveFile = "gameData.json";
// A new player is taken straight to the tutorial; this one starts on the home screen.
inline constexpr const char* kPastTheTutorial = R"({"firstPlay": false, "classicPlayCount": 6})";

}  // namespace zembrel::test
