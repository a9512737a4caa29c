// Joins the message core to Qt: call once on the GUI thread after the
// QApplication exists (and again after ResetMessageCore in tests).
//
// - The core's loops process Qt's events on every turn and, on the real
//   clock, sleep in Qt until input, a timer of the core or a wake-up (a post
//   or a send from another thread).
// - A send from another thread is also handled inside Qt's own nested loops
//   (a Qt message box, a popup menu, a file dialog): it is queued to Qt as
//   well as to the core.
// - Message boxes show as Qt dialogs (plat::MessageBox; a MessageBoxScript
//   still answers them in tests).
// The core's timers and posted messages wait while a Qt loop of its own runs
// (a message box); sends from other threads do not.
#pragma once

namespace plat {

void InitGui();

}  // namespace plat
