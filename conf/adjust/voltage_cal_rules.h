// The close wait of the adjustment dialogs that restore the device's
// protocol letter last: each owner-poll tick waits while the dialog's
// requests are pending, then queues the protocol restore, then ends.
#pragma once

enum class CloseWaitAction { Wait, RestoreProtocol, End };

// One tick of the close wait. `restoreSent` is 0 until the protocol restore
// has been queued; it is set by RestoreProtocol and cleared by End.
CloseWaitAction NextCloseWaitAction(bool ownerFree, int& restoreSent);

// What a Store of the references did, for the calibration notes at the
// close: `changed` texts differed from the model's, `refused` of them hold a
// character that the device would read as a command and are not sent. A
// Store stored something unless it was refused whole: one that sent a text,
// or asked with every text unchanged, did.
bool StoreStoredSomething(int changed, int refused);
