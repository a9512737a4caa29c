// The simulator against the program's command dictionary res/kvheron.xml:
// every data field that the dictionary lists gets a reading, and every
// transducer of the NMEA sentences lands on a property of the pseudo-command
// that the program stores it in.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>

#include "sim/messages.h"
#include "sim/table.h"
#include "sim/weather.h"
#include "sim_line.h"

namespace {

// Command name -> PropertyIDs, read from the dictionary lines.
std::map<std::string, std::set<std::string>> ReadProperties(const std::string& path) {
    std::map<std::string, std::set<std::string>> out;
    std::ifstream in(path, std::ios::binary);
    std::string line, command;
    std::regex name(R"(<CommandName>([^<]*)<)"), id(R"(<PropertyID>([^<]*)<)");
    std::smatch m;
    while (std::getline(in, line)) {
        if (std::regex_search(line, m, name)) command = m[1];
        else if (std::regex_search(line, m, id)) out[command].insert(m[1]);
    }
    return out;
}

class SimAgainstDictionary : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(SimDefaultDictionaryPath())) GTEST_SKIP() << "no res/kvheron.xml yet";
        properties = ReadProperties(SimDefaultDictionaryPath());
    }
    std::map<std::string, std::set<std::string>> properties;
};

TEST_F(SimAgainstDictionary, EveryDataFieldHasAReading) {
    SimCommandTable table = SimCommandTable::FromDictionaryFile(SimDefaultDictionaryPath());
    for (const char* code : {"R1", "R2", "R3", "R4", "R5", "MC1", "MC2", "MC3", "MC4"}) {
        const SimCommand* command = table.Find(code);
        ASSERT_TRUE(command) << code;
        for (const SimProperty& p : command->props)
            EXPECT_TRUE(SimWeather::Read(p.id, 60000, table)) << code << " " << p.id;
    }
}

TEST_F(SimAgainstDictionary, NmeaTransducersMatchTheGroups) {
    SimConfig config;
    config.mode = 'Q';
    config.address = '2';
    SimLine line(config);
    for (const char* code : {"WU", "TU", "RU", "IU", "SU"})
        line.device.SetValue(code, "R", "1111111111111111", 0);
    std::vector<std::string> sentences = line.Ask("$--WIQ,XDR*2D\r\n");
    const char* groups[] = {"XDRW", "XDRP", "XDRR", "XDRA", "XDRS"};
    ASSERT_EQ(sentences.size(), 5u);
    for (size_t g = 0; g < 5; ++g) {
        std::string body = sentences[g].substr(7, sentences[g].find('*') - 7);
        std::regex quadruple(R"(([A-Z]),[^,]*,[^,]*,(\d+))");
        for (std::sregex_iterator i(body.begin(), body.end(), quadruple), end; i != end; ++i) {
            std::string key = (*i)[1].str() + std::to_string(std::stoi((*i)[2]) - 2);
            // The program takes the auxiliary temperature C3 as XDRA's G1.
            if (key == "C3" && g == 3) key = "G1";
            EXPECT_TRUE(properties[groups[g]].count(key)) << groups[g] << " " << key << " in " << sentences[g];
        }
    }
    std::string mwv = line.AskOne("$--WIQ,MWV*2F\r\n");
    EXPECT_FALSE(mwv.empty());
    for (const char* id : {"A", "S", "SU", "T"}) EXPECT_TRUE(properties["MWV"].count(id)) << id;
}

}  // namespace
