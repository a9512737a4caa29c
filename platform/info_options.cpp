/*
 * Answers the information options and checks for a display before Qt starts. AnswerBeforeDisplay
 * tries the options first, so they work without a display, and then compares the platforms Qt is
 * told to use with the display variables that are set. An empty optional or an empty text means go
 * on; a status means the program ends with it.
 */
#include "platform/info_options.h"

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace plat {

namespace {

// A variable set to an empty string counts as not set.
bool IsSet(const EnvironmentLookup& env, const char* name) {
    const char* value = env(name);
    return value && *value;
}

// The names are views into list, whose text must outlive them. "xcb:a=1;;wayland-egl" gives "xcb"
// and "wayland-egl"; empty entries are dropped.
std::vector<std::string_view> PlatformNames(std::string_view list) {
    std::vector<std::string_view> names;
    while (!list.empty()) {
        const size_t end = list.find(';');
        std::string_view entry = list.substr(0, end);
        // Without a ':' find returns npos, and substr then keeps the whole entry.
        entry = entry.substr(0, entry.find(':'));
        if (!entry.empty()) names.push_back(entry);
        if (end == std::string_view::npos) break;
        list.remove_prefix(end + 1);
    }
    return names;
}

bool IsWayland(std::string_view platform) { return platform.substr(0, 7) == "wayland"; }

}  // namespace

std::optional<std::string_view> InfoOptionText(int argc, const char* const* argv, std::string_view usage,
                                               std::string_view version) {
    for (int i = 1; i < argc && argv[i]; ++i) {
        const std::string_view arg = argv[i];
        if (arg == "--help") return usage;
        if (arg == "--version") return version;
    }
    return std::nullopt;
}

std::optional<int> AnswerInfoOption(int argc, const char* const* argv, std::string_view usage,
                                    std::string_view version) {
    const std::optional<std::string_view> text = InfoOptionText(argc, argv, usage, version);
    if (!text) return std::nullopt;
    // A short write and a failed flush both count: buffered output to a full disk may fail only at
    // the flush.
    const bool written = std::fwrite(text->data(), 1, text->size(), stdout) == text->size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

std::string MissingDisplayText(std::string_view program, const EnvironmentLookup& env) {
    const bool x11 = IsSet(env, "DISPLAY");
    const bool wayland = IsSet(env, "WAYLAND_DISPLAY") || IsSet(env, "WAYLAND_SOCKET");
    const char* chosen = env("QT_QPA_PLATFORM");
    const std::vector<std::string_view> platforms = PlatformNames(chosen ? chosen : "");
    std::string missing;  // the variables that the chosen platforms look for
    if (platforms.empty()) {
        if (x11 || wayland) return {};
        missing = "neither DISPLAY nor WAYLAND_DISPLAY is set";
    } else {
        bool needsX11 = false, needsWayland = false;
        for (std::string_view platform : platforms) {
            if (platform == "xcb") {
                // One usable platform is enough, so the loop returns at the first and otherwise
                // notes what was lacking.
                if (x11) return {};
                needsX11 = true;
            } else if (IsWayland(platform)) {
                if (wayland) return {};
                needsWayland = true;
            } else {
                return {};  // a platform that needs no display
            }
        }
        missing = needsX11 && needsWayland ? "neither DISPLAY nor WAYLAND_DISPLAY is set"
                  : needsX11               ? "DISPLAY is not set"
                                           : "WAYLAND_DISPLAY is not set";
        // chosen can't be null here, since a null one gives an empty platform list.
        missing += " (QT_QPA_PLATFORM=" + std::string(chosen) + ")";
    }
    return std::string(program) + ": no display to open the window on: " + missing;
}

std::optional<int> AnswerBeforeDisplay(int argc, const char* const* argv, std::string_view usage,
                                       std::string_view version) {
    if (const auto status = AnswerInfoOption(argc, argv, usage, version)) return status;
    std::string_view program = argc > 0 && argv[0] ? argv[0] : "";
    // Without a '/' find_last_of returns npos, and npos + 1 wraps to 0, which keeps the whole
    // name.
    program = program.substr(program.find_last_of('/') + 1);
    const std::string problem = MissingDisplayText(program, [](const char* name) { return std::getenv(name); });
    if (problem.empty()) return std::nullopt;
    std::fprintf(stderr, "%s\n", problem.c_str());
    return 1;
}

}  // namespace plat
