#pragma once

#include <string>

#include "engine/async/observable.h"

namespace zembrel::social {

// The signed-in player's name, picture and frame as the record has them now. Rows and slots of boards show these for
// the player's own entry, since the board's copy of them may be a day old. Empty until the record is read.
struct OwnLook {
  std::string name;
  std::string avatar;
  std::string frame;

  bool operator==(const OwnLook&) const = default;
};

// The present look, then every change. One set of database listeners serves every subscriber, and follows a change
// of account.
Observable<OwnLook> OnOwnLookChanged();

}  // namespace zembrel::social
