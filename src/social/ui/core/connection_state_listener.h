#pragma once

#include "engine/scene/event.h"

namespace zembrel::social {

// Raises a template's `onConnected` or `onDisconnected`: once for the present state, then at every change.
class DBConnectionStateListener : public Component {
 public:
  static void Describe(Fields<DBConnectionStateListener>& f);

  Event<> onConnected;
  Event<> onDisconnected;

 private:
  void OnFirstFrame() override;
};

}  // namespace zembrel::social
