// What a program answers before it opens its display: "--help" prints its
// usage and "--version" its version to standard output, and the program then
// ends (so both work where there is none); a program that would open a
// display where there is none says so in one line and ends with status 1,
// before Qt would abort it. Every other argument goes on to the program's
// command line as before.
//
//     int main(int argc, char** argv) {
//         if (const auto status = plat::AnswerBeforeDisplay(argc, argv, kUsage, kVersion)) return *status;
//         return plat::AfxWinMain(argc, argv);
//     }
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace plat {

// The text that answers the first "--help" or "--version" among the
// arguments after the program's name; none when neither is given.
std::optional<std::string_view> InfoOptionText(int argc, const char* const* argv, std::string_view usage,
                                               std::string_view version);
// Prints that text to standard output; the exit status is 0, or 1 when the
// text could not be written. None when neither option is given.
std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::string_view usage,
                                    std::string_view version);

// The variables of the environment, by name; nullptr for one that is not set.
using EnvironmentLookup = std::function<const char*(const char* name)>;

// Why the program cannot open a window, as the one line it prints (without
// the line end); empty when it can. Qt's platforms are those of
// QT_QPA_PLATFORM (a list split at ';', each name before its ':' options;
// Qt's own choice when it is unset or empty): "xcb" needs DISPLAY, a
// "wayland..." one WAYLAND_DISPLAY (or WAYLAND_SOCKET), Qt's own choice
// either; any other (offscreen, minimal, eglfs, linuxfb, vnc ...) needs
// neither. The program cannot open a window when none of the platforms can.
std::string MissingDisplayText(std::string_view program, const EnvironmentLookup& env);

// AnswerInfoOption, then the display check on the process's environment
// (MissingDisplayText for the program's file name, printed to standard
// error, status 1). None when the program is to start.
std::optional<int> AnswerBeforeDisplay(int argc, const char* const* argv, std::string_view usage,
                                       std::string_view version);

}  // namespace plat
