// The options that a program answers without a window: "--help" prints its
// usage and "--version" its version to standard output, and the program then
// ends before it opens the display (so both work where there is none). Every
// other argument goes on to the program's command line as before.
//
//     int main(int argc, char** argv) {
//         if (const auto status = plat::AnswerInfoOption(argc, argv, kUsage, kVersion)) return *status;
//         return plat::AfxWinMain(argc, argv);
//     }
#pragma once

#include <optional>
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

}  // namespace plat
