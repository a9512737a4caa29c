/*
 * Decides each tick of a closing dialog's wait, with the caller's restoreSent carrying the state
 * between ticks.
 */
#include "conf/adjust/voltage_cal_rules.h"

CloseWaitAction NextCloseWaitAction(bool ownerFree, int& restoreSent) {
    if (!ownerFree) return CloseWaitAction::Wait;
    if (restoreSent == 0) {
        restoreSent = 1;
        return CloseWaitAction::RestoreProtocol;
    }
    restoreSent = 0;
    return CloseWaitAction::End;
}

// 3 changed and 3 refused gives false, 3 and 1 true.
bool StoreStoredSomething(int changed, int refused) { return refused == 0 || changed > refused; }
