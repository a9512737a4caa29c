// The simulator's command table from a dictionary text.
#include "sim/table.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "sim/device.h"

namespace {

// In the dictionary's line form: simple elements closed by "</>", UnitSpan
// elements by their full closing tags, indentation and foreign lines around.
const char kDictionary[] =
    "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
    "<KVHeron>\r\n"
    "<Command>\r\n"
    "  <CommandName>XU</>\r\n"
    "  <CommandType>1</>\r\n"
    "  <Property>\r\n"
    "    <PropertyID>M</>\r\n"
    "    <PropertyPos>-1</>\r\n"
    "    <Unit>\r\n"
    "      <UnitID>P</>\r\n"
    "      <UnitDesc>ASCII, polled</>\r\n"
    "    </Unit>\r\n"
    "  </Property>\r\n"
    "  <Property>\r\n"
    "    <PropertyID>A</>\r\n"
    "    <UnitSpan>\r\n"
    "      <UnitIDStart>0</UnitIDStart>\r\n"
    "      <UnitIDEnd>9</UnitIDEnd>\r\n"
    "    </UnitSpan>\r\n"
    "  </Property>\r\n"
    "  <Property>\r\n"
    "    <PropertyID>Q</>\r\n"
    "  </Property>\r\n"
    "</Command>\r\n"
    "<Command>\n"
    "  <CommandName>R2</>\n"
    "  <CommandType>2</>\n"
    "  <Property>\n"
    "    <PropertyID>Ua</>\n"
    "    <PropertyPos>4</>\n"
    "  </Property>\n"
    "  <Property>\n"
    "    <PropertyID>Ta</>\n"
    "    <PropertyPos>2</>\n"
    "  </Property>\n"
    "</Command>\n"
    "<Command>\n"
    "  <CommandName>XDRP</>\n"
    "  <Property>\n"
    "    <PropertyID>C0</>\n"
    "  </Property>\n"
    "</Command>\n"
    "<Command>\n"
    "  <CommandName>TU</>\n"
    "  <Property>\n"
    "    <PropertyID>R</>\n"
    "  </Property>\n"
    "</Command>\n"
    "</KVHeron>\n";

}  // namespace

// Find returns a pointer into the table, so the ASSERT checks on xu and r2 end the test before a
// null one is dereferenced, and the size check does the same before props[2] is read.
TEST(SimCommandTable, CommandsAndOrderFromTheDictionaryValuesFromTheDefaults) {
    std::istringstream in(kDictionary);
    SimCommandTable table = SimCommandTable::FromDictionary(in);
    // XU's block ends its lines with CR LF and the other blocks with LF alone, so this count also
    // shows that both line ends are read.
    ASSERT_EQ(table.Commands().size(), 3u);  // XU, R2, TU: the NMEA group is no device command
    const SimCommand* xu = table.Find("XU");
    ASSERT_TRUE(xu);
    ASSERT_EQ(xu->props.size(), 3u);
    EXPECT_EQ(xu->props[0].id, "M");
    EXPECT_EQ(xu->props[0].value, "P");
    EXPECT_EQ(xu->props[1].id, "A");
    EXPECT_EQ(xu->props[1].value, "0");
    EXPECT_EQ(xu->props[2].value, "0");  // no default of its own
    const SimCommand* r2 = table.Find("R2");
    ASSERT_TRUE(r2);
    // Ua has position 4 and Ta position 2, so a table sorted by position would put Ta first.
    // Finding Ua at index 0 shows that the order of the text is kept.
    EXPECT_EQ(r2->props[0].id, "Ua");
    EXPECT_EQ(r2->props[0].pos, 4);
    EXPECT_FALSE(table.Find("XDRP"));
    // The dictionary text lists R without any value, so these bits can only come from the
    // defaults.
    EXPECT_EQ(table.Get("TU", "R"), "1101000011010000");
}

TEST(SimCommandTable, TheDeviceAnswersInTheDictionarysOrder) {
    std::string path = ::testing::TempDir() + "/sim-dictionary.xml";
    {
        // The inner scope closes the stream, which flushes the text to disk before the device
        // opens the file. Binary mode keeps the mixed line ends as they are.
        std::ofstream out(path, std::ios::binary);
        out << kDictionary;
    }
    SimConfig config;
    config.dictionaryPath = path;
    SimDevice device(config, 0);
    // Both requests go in with one write at time 0, and the single Poll at 1000 ms returns both
    // answers in one string, each ended by CR LF.
    device.OnHostBytes("?XU\r\n?R2\r\n", 0);
    std::string out = device.Poll(1000);
    EXPECT_EQ(out.substr(0, out.find("\r\n")), "0XU,M=P,A=0,Q=0");
    // R2 keeps the dictionary's field order.
    std::string r2 = out.substr(out.find("\r\n") + 2);
    // Only the start is compared, since the answer goes on with Ua's value. As the text begins
    // with Ua, finding ",Ta=" further on proves that Ta comes after it.
    EXPECT_EQ(r2.substr(0, 7), "0R2,Ua=");
    EXPECT_NE(r2.find(",Ta="), std::string::npos);
}

TEST(SimCommandTable, MissingOrEmptyDictionaryGivesTheBuiltInTable) {
    std::istringstream empty("<KVHeron>\n</KVHeron>\n");
    EXPECT_EQ(SimCommandTable::FromDictionary(empty).Commands().size(), SimCommandTable::BuiltIn().Commands().size());
    // XF does not occur in kDictionary, so finding it shows that a file that cannot be opened
    // leads to the built-in commands.
    EXPECT_TRUE(SimCommandTable::FromDictionaryFile("/nonexistent/kvheron.xml").Find("XF"));
}
