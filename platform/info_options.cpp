#include "platform/info_options.h"

#include <cstdio>

namespace plat {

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
    const bool written = std::fwrite(text->data(), 1, text->size(), stdout) == text->size();
    return std::fflush(stdout) == 0 && written ? 0 : 1;
}

}  // namespace plat
