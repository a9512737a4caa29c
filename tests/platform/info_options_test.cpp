/*
 * Checks two decisions made from plain inputs before the program opens a window: whether an
 * argument asks for a text instead of a start, and whether the environment offers the display that
 * the Qt platforms need. Both tests walk a table of cases and pass in the arguments or a lookup
 * function, so the process's own command line and environment play no part. A failing case prints
 * its input, which identifies the table row.
 */
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/info_options.h"

using namespace plat;

namespace {

// Matching is exact and the order decides: "/nologo", "--version", "--help" gives the version
// text, while near forms such as "-h" or "--helpme" let the program start.
TEST(InfoOptions, TheFirstHelpOrVersionAnswersAndEveryOtherArgumentIsLeft) {
    const struct {
        std::vector<const char*> args;  // after the program's name
        const char* answer;             // nullptr: the program starts
    } cases[] = {
        {{}, nullptr},
        {{"--help"}, "usage"},
        {{"--version"}, "version"},
        {{"/nologo", "--version", "--help"}, "version"},
        {{"file.kvc", "--help"}, "usage"},
        {{"-nologo", "/help", "-help", "-h", "--helpme", "-version", "file"}, nullptr},
    };
    for (const auto& c : cases) {
        // Element 0 stands for the program's name, so a case without arguments passes a count of
        // 1. No null pointer closes the array; the count alone bounds it.
        std::vector<const char*> argv{"KVRConf"};
        argv.insert(argv.end(), c.args.begin(), c.args.end());
        const auto text = InfoOptionText(static_cast<int>(argv.size()), argv.data(), "usage", "version");
        if (c.answer) {
            EXPECT_EQ(text, c.answer) << ::testing::PrintToString(c.args);
        } else {
            EXPECT_FALSE(text) << ::testing::PrintToString(c.args);
        }
    }
}

// Which display the chosen Qt platforms need, and whether the environment has it.
TEST(InfoOptions, WithoutTheDisplayThatItsPlatformsNeedTheProgramSaysWhatIsMissing) {
    const std::string none = "KVRConf: no display to open the window on: ";
    const struct {
        // A name left out is unset, while "" is set but empty; both count as no display. In a list
        // one usable platform is enough: "xcb;offscreen" starts without DISPLAY.
        std::map<std::string, std::string> env;
        std::string text;  // empty: the program starts
    } cases[] = {
        {{}, none + "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{{"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}, {"QT_QPA_PLATFORM", ""}}, none + "neither DISPLAY nor WAYLAND_DISPLAY is set"},
        {{{"DISPLAY", ":0"}}, ""},
        {{{"WAYLAND_DISPLAY", "wayland-0"}}, ""},
        {{{"QT_QPA_PLATFORM", "offscreen"}}, ""},
        {{{"QT_QPA_PLATFORM", "minimal"}}, ""},
        {{{"QT_QPA_PLATFORM", "eglfs"}}, ""},
        {{{"QT_QPA_PLATFORM", "vnc:size=800x600"}}, ""},
        {{{"QT_QPA_PLATFORM", "xcb"}}, none + "DISPLAY is not set (QT_QPA_PLATFORM=xcb)"},
        {{{"QT_QPA_PLATFORM", "xcb"}, {"WAYLAND_DISPLAY", "wayland-0"}}, none + "DISPLAY is not set (QT_QPA_PLATFORM=xcb)"},
        {{{"QT_QPA_PLATFORM", "xcb:nograb"}, {"DISPLAY", ":1"}}, ""},
        {{{"QT_QPA_PLATFORM", "wayland-egl"}, {"DISPLAY", ":0"}}, none + "WAYLAND_DISPLAY is not set (QT_QPA_PLATFORM=wayland-egl)"},
        {{{"QT_QPA_PLATFORM", "wayland"}, {"WAYLAND_SOCKET", "5"}}, ""},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}}, none + "neither DISPLAY nor WAYLAND_DISPLAY is set (QT_QPA_PLATFORM=wayland;xcb)"},
        {{{"QT_QPA_PLATFORM", "wayland;xcb"}, {"DISPLAY", ":0"}}, ""},
        {{{"QT_QPA_PLATFORM", "xcb;offscreen"}}, ""},
    };
    for (const auto& c : cases) {
        // Answers as getenv does, with nullptr for an unset name. The pointer refers to the string
        // in the case's map, which outlives the call.
        const auto env = [&](const char* name) -> const char* {
            const auto it = c.env.find(name);
            return it == c.env.end() ? nullptr : it->second.c_str();
        };
        EXPECT_EQ(MissingDisplayText("KVRConf", env), c.text) << ::testing::PrintToString(c.env);
    }
}

}  // namespace
