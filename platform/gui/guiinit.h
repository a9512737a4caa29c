// Joins the message core to Qt: call once on the GUI thread after the
// QApplication exists (and again after ResetMessageCore in tests).
//
// - The core's loops process Qt's events on every turn and, on the real
//   clock, sleep in Qt until input, a timer of the core or a wake-up (a post
//   or a send from another thread).
// - A send from another thread is also handled inside Qt's own nested loops
//   (a menu or drag that Qt runs itself): it is queued to Qt as well as to
//   the core.
// - Message boxes show as Qt dialogs (plat::MessageBox; a MessageBoxScript
//   still answers them in tests) and wait in the core's modal loop, as every
//   modal window of ours does: timers, posted messages, tasks and sends from
//   other threads go on while a box stands; its owner takes no input.
#pragma once

namespace plat {

void InitGui();

}  // namespace plat
