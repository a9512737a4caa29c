// The close wait of the adjustment dialogs that restore the device's
// protocol letter last: each owner-poll tick waits while the dialog's
// requests are pending, then queues the protocol restore, then ends.
#pragma once

enum class CloseWaitAction { Wait, RestoreProtocol, End };

// One tick of the close wait. `restoreSent` is 0 until the protocol restore
// has been queued; it is set by RestoreProtocol and cleared by End.
CloseWaitAction NextCloseWaitAction(bool ownerFree, int& restoreSent);
