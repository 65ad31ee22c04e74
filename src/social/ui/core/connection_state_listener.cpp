/*
 * Passes each connection state that the database client reports on to one of two events, from the
 * component's first frame on.
 */
#include "social/ui/core/connection_state_listener.h"

#include "platform/database.h"

namespace zembrel::social {

ZEMBREL_COMPONENT(DBConnectionStateListener);

void DBConnectionStateListener::Describe(Fields<DBConnectionStateListener>& f) {
  f.Add(FIELD(onConnected));
  f.Add(FIELD(onDisconnected));
}

void DBConnectionStateListener::OnFirstFrame() {
  platform::OnConnectionStateChangedAsObservable().Subscribe(
      this, [this](bool connected) { (connected ? onConnected : onDisconnected).Emit(); });
}

}  // namespace zembrel::social
