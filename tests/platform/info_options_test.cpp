#include <gtest/gtest.h>

#include <vector>

#include "platform/info_options.h"

using namespace plat;

namespace {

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

}  // namespace
