#pragma once

namespace zembrel::older {

// Alone, the older build has no host to tell the player that the disk refuses its file, as the boot road's does in its
// own toast: it shows its own notice over whatever screen is up, for a few seconds. Called at the first refusal after
// a write, so that a full disk is told once until the file is written again; elsewhere it does nothing.
void TellOfARefusedSave();

}  // namespace zembrel::older
