#pragma once

#include <string>

#include "engine/core/math.h"
#include "headless/headless_host.h"

// What a player's hands do, through the same events as the window sends. Each takes a few frames.
namespace zembrel::headless {

// Points are on the screen: 1080 by 1920 with y up.
void Tap(HeadlessHost& host, Vec2 point);
// Comes to rest before letting go, so that a list moves by just that much.
void Drag(HeadlessHost& host, Vec2 from, Vec2 to);
// Lets go while moving.
void Flick(HeadlessHost& host, Vec2 from, Vec2 to);
// A drag in two halves, with the pointer down between them.
void Hold(HeadlessHost& host, Vec2 from, Vec2 to);
void LetGo(HeadlessHost& host);
// Positive notches are away from the player, which scrolls up.
void TurnWheel(HeadlessHost& host, Vec2 point, float notches);

void Type(HeadlessHost& host, const std::string& text);
// "escape", "return", "backspace", "a", with any of "shift+" and "ctrl+" before it.
void PressKey(HeadlessHost& host, const std::string& name);

}  // namespace zembrel::headless
