// The main view against the device simulator in every communication mode,
// on the virtual clock: it connects by itself, identifies the mode, reads the
// device out, shows every value of the four panels with its unit, counts the
// status lines down, polls by the message selection and the intervals and
// recovers after the device has been silent.
#include <QApplication>
#include <QImage>
#include <QPalette>
#include <QPixmap>
#include <QWidget>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <tuple>
#include <utility>

#include "conf/view/view_display.h"
#include "engine/KVMessages.h"
#include "platform/clock.h"
#include "platform/folders.h"
#include "platform/gui/help.h"
#include "platform/logfile.h"
#include "platform/settings.h"
#include "tests/conf/view/view_link_fixture.h"

namespace {

using plat::RunFor;

struct ModeCase {
    char mode;
    const char* description;  // the mode's text in the status bar
};
const ModeCase kModes[] = {
    {'P', "ASCII, polled"},        {'p', "ASCII, polled + CRC"},       {'A', "ASCII, automatic"},
    {'a', "ASCII, automatic + CRC"}, {'N', "NMEA 0183 v3.0, automatic"}, {'Q', "NMEA 0183 v3.0, query"},
    {'S', "SDI-12 v1.3"},          {'R', "SDI-12 v1.3 continuous"},
};

// A value field with its unit static, the PropertyID of the field in the
// ASCII data message, the NMEA transducer group and the SDI-12 measurement,
// and the unit the simulator's settings give.
struct Field {
    int value;
    int unit;
    const char* code;      // ASCII data message (the CRC modes: lower case)
    const char* property;
    const char* nmeaCode;
    const char* nmeaProperty;
    const char* unitText;
};
const Field kFields[] = {
    {1345, 1601, "R1", "Dn", "XDRW", "A0", "deg"},
    {1342, 1602, "R1", "Dm", "XDRW", "A1", "deg"},
    {1348, 1603, "R1", "Dx", "XDRW", "A2", "deg"},
    {1349, 1604, "R1", "Sn", "XDRW", "S0", "m/s"},
    {1350, 1605, "R1", "Sm", "XDRW", "S1", "m/s"},
    {1351, 1606, "R1", "Sx", "XDRW", "S2", "m/s"},
    {1354, 1607, "R2", "Ta", "XDRP", "C0", "\xB0" "C"},
    {1355, 1608, "R2", "Ua", "XDRP", "H0", "%"},
    {1356, 1609, "R2", "Pa", "XDRP", "P0", "hPa"},
    {1358, 1610, "R3", "Rc", "XDRR", "V0", "mm"},
    {1360, 1611, "R3", "Rd", "XDRR", "Z0", "hh:mm:ss"},
    {1361, 1612, "R3", "Ri", "XDRR", "R0", "mm/h"},
    {1364, 1620, "R3", "Rp", "XDRR", "R2", "mm/h"},
    {1362, 1341, "R3", "Hc", "XDRR", "V1", "hits/cm\xB2"},
    {1365, 1613, "R3", "Hd", "XDRR", "Z1", "hh:mm:ss"},
    {1366, 1614, "R3", "Hi", "XDRR", "R1", "hits/cm\xB2h"},
    {1367, 1622, "R3", "Hp", "XDRR", "R3", "hits/cm\xB2h"},
    {1369, 1615, "R4", "Sr", "XDRA", "G0", "W/m\xB2"},
    {1371, 1616, "R4", "Tr", "XDRA", "G1", "\xB0" "C"},
    {1373, 1617, "R4", "Sl", "XDRA", "G2", "V"},
    {1375, 1618, "R4", "Ra", "XDRA", "G3", "mm"},
};
constexpr int kStatusStatics[] = {1646, 1648, 1643, 1645};

bool IsSdi(char mode) { return mode == 'S' || mode == 'R'; }
bool IsNmea(char mode) { return mode == 'N' || mode == 'Q'; }

// The received value as the model stores it, for the mode's data message.
std::string ModelValue(KVComFile& engine, char mode, const Field& f) {
    std::string code = f.code;
    std::string property = f.property;
    if (IsNmea(mode)) {
        code = f.nmeaCode;
        property = f.nmeaProperty;
    } else if (IsSdi(mode)) {
        code = "MC" + code.substr(1);
    } else if (mode == 'p' || mode == 'a') {
        code[0] = 'r';
    }
    const std::string value = engine.GetDictionary().GetValue(code, property);
    return property[1] == 'd' || property[0] == 'Z' ? DurationText(value) : value;
}

// The seconds that a status line counts down ("Next update: 00:00:02",
// "Measuring: 00:00:06"); -1 for any other text.
int Remaining(const std::string& status) {
    static const std::regex form("(Next update|Measuring): (\\d\\d):(\\d\\d):(\\d\\d)$");
    std::smatch m;
    if (!std::regex_search(status, m, form)) return -1;
    return std::stoi(m[2]) * 3600 + std::stoi(m[3]) * 60 + std::stoi(m[4]);
}

class ViewInEveryMode : public ViewLinkTest, public ::testing::WithParamInterface<ModeCase> {
protected:
    bool AllFieldsShown() {
        for (const Field& f : kFields)
            if (Text(f.value).empty() || Text(f.unit).empty()) return false;
        return true;
    }
};

TEST_P(ViewInEveryMode, ConnectsIdentifiesReadsOutAndShowsEveryValueWithItsUnit) {
    const ModeCase& c = GetParam();
    Start(c.mode);
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(Engine().GetProtocol(), std::string(1, c.mode));
    EXPECT_EQ(Pane(1), "KVR536");
    EXPECT_EQ(Pane(2), c.description);
    EXPECT_EQ(Pane(0).rfind("Connected 0:00:0", 0), 0u) << Pane(0);

    // The automatic messages of PTU, precipitation and analog inputs come every 60 s.
    ASSERT_TRUE(RunUntil([&] { return AllFieldsShown(); }, 70000));
    const std::regex number("-?\\d+(\\.\\d+)?|\\d\\d:\\d\\d:\\d\\d");
    for (const Field& f : kFields) {
        SCOPED_TRACE(f.value);
        EXPECT_TRUE(std::regex_match(Text(f.value), number)) << Text(f.value);
        EXPECT_EQ(Text(f.value), ModelValue(Engine(), c.mode, f));
        // SDI-12 shows the temperature setting's letter as the PTU unit.
        EXPECT_EQ(Text(f.unit), IsSdi(c.mode) && f.unit == 1607 ? "C" : f.unitText);
        EXPECT_EQ(View().GetFieldLook(f.value), FieldLook::Live);
    }
    for (int id : kStatusStatics) EXPECT_EQ(Text(id).rfind("Last updated: ", 0), 0u) << id << Text(id);
}

TEST_P(ViewInEveryMode, RecoversAfterTheDeviceWasSilent) {
    const ModeCase& c = GetParam();
    Start(c.mode);
    ASSERT_TRUE(RunUntilConnected());
    ASSERT_TRUE(RunUntil([&] { return !Text(1342).empty(); }, 20000));

    sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
    ASSERT_TRUE(RunUntil([&] { return Engine().IsConnected() == 0; }, 60000));
    RunFor(1000);
    EXPECT_EQ(Pane(0), "Disconnected");
    for (const Field& f : kFields) EXPECT_EQ(Text(f.value), "") << f.value;
    for (int id : kIntervalControls) EXPECT_FALSE(View().GetDlgItem(id)->IsWindowEnabled()) << id;
    EXPECT_EQ(View().GetFieldLook(1342), FieldLook::Idle);

    sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
    ASSERT_TRUE(RunUntilConnected(30000));
    EXPECT_EQ(Engine().GetProtocol(), std::string(1, c.mode));
    EXPECT_TRUE(RunUntil([&] { return !Text(1342).empty() && !Text(1350).empty(); }, 20000));
    EXPECT_TRUE(View().GetDlgItem(1352)->IsWindowEnabled());
}

INSTANTIATE_TEST_SUITE_P(Modes, ViewInEveryMode, ::testing::ValuesIn(kModes),
                         [](const auto& info) { return std::string(1, info.param.mode) + (islower(info.param.mode) ? "crc" : ""); });

// How well a control's text reads: the contrast between its background (the
// colour of most pixels) and the pixel of its text that stands out most.
double TextContrast(plat::CWnd* control) {
    const QImage image = control->GetWidget()->grab().toImage();
    std::map<QRgb, int> counts;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) ++counts[image.pixel(x, y)];
    const QColor background(std::max_element(counts.begin(), counts.end(), [](auto& a, auto& b) {
                                return a.second < b.second;
                            })->first);
    double most = 1;
    for (const auto& [rgb, n] : counts) most = std::max(most, plat::ContrastRatio(QColor(rgb), background));
    return most;
}

QPalette Desktop(QColor window, QColor windowText, QColor toolTipBase, QColor toolTipText) {
    QPalette p;
    p.setColor(QPalette::Window, window);
    p.setColor(QPalette::Button, window);
    p.setColor(QPalette::Base, window);
    for (QPalette::ColorRole role : {QPalette::WindowText, QPalette::ButtonText, QPalette::Text})
        p.setColor(role, windowText);
    p.setColor(QPalette::ToolTipBase, toolTipBase);
    p.setColor(QPalette::ToolTipText, toolTipText);
    return p;
}

// The value fields read in the desktop's palette, light or dark, also where
// a dark theme leaves the tooltip pair light (as the dark GTK theme does):
// a live field shows the tooltip text on the tooltip base, an idle one the
// menu text on the menu colour.
struct PaletteCase {
    const char* name;
    QPalette palette;
};
class ValueFieldsIn : public ViewLinkTest, public ::testing::WithParamInterface<PaletteCase> {
protected:
    const QPalette original = QApplication::palette();
    void TearDown() override {
        ViewLinkTest::TearDown();
        QApplication::setPalette(original);
    }
};

TEST_P(ValueFieldsIn, EachPaletteReadLiveAndIdle) {
    QApplication::setPalette(GetParam().palette);
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    ASSERT_TRUE(RunUntil([&] { return !Text(1342).empty(); }, 20000));
    ASSERT_EQ(View().GetFieldLook(1342), FieldLook::Live);
    EXPECT_GE(TextContrast(View().GetDlgItem(1342)), 4.5) << "live";
    sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
    ASSERT_TRUE(RunUntil([&] { return Engine().IsConnected() == 0; }, 60000));
    ASSERT_EQ(View().GetFieldLook(1342), FieldLook::Idle);
    View().SetDlgItemText(1342, "123.4");
    EXPECT_GE(TextContrast(View().GetDlgItem(1342)), 4.5) << "idle";
}

INSTANTIATE_TEST_SUITE_P(
    Palettes, ValueFieldsIn,
    ::testing::Values(
        PaletteCase{"Light", Desktop(QColor(0xef, 0xef, 0xef), Qt::black, QColor(0xff, 0xff, 0xdc), Qt::black)},
        PaletteCase{"Dark", Desktop(QColor(0x31, 0x36, 0x3b), QColor(0xef, 0xf0, 0xf1), QColor(0x31, 0x36, 0x3b),
                                    QColor(0xef, 0xf0, 0xf1))},
        PaletteCase{"DarkWithLightTooltips", Desktop(QColor(0x35, 0x35, 0x35), QColor(0xf0, 0xf0, 0xf0),
                                                     QColor(0xff, 0xff, 0xdc), Qt::black)}),
    [](const auto& info) { return std::string(info.param.name); });

// The status lines count down second by second to the next data.
struct CountdownCase {
    char mode;
    int status;   // the status static that is watched
    int period;   // the seconds it counts down from
};
class StatusCountdown : public ViewLinkTest, public ::testing::WithParamInterface<CountdownCase> {};

TEST_P(StatusCountdown, CountsDownFromTheIntervalAndStartsAgain) {
    const CountdownCase& c = GetParam();
    Start(c.mode);
    ASSERT_TRUE(RunUntilConnected());
    ASSERT_TRUE(RunUntil([&] { return Remaining(Text(c.status)) == c.period - 1; }, 70000)) << Text(c.status);
    std::vector<int> seen;
    for (int i = 0; i < c.period + 1; ++i) {
        seen.push_back(Remaining(Text(c.status)));
        RunFor(1000);
    }
    // A second less at every second, until new data start it again from the period.
    int restarts = 0;
    for (size_t i = 1; i < seen.size(); ++i) {
        EXPECT_LE(seen[i], c.period);
        if (seen[i] == seen[i - 1] - 1) continue;
        EXPECT_GE(seen[i], c.period - 1) << i << ": " << seen[i - 1] << " then " << seen[i];
        ++restarts;
    }
    EXPECT_GE(restarts, 1);
}

INSTANTIATE_TEST_SUITE_P(Modes, StatusCountdown,
                         ::testing::Values(CountdownCase{'P', 1646, 3},    // the polling interval
                                           CountdownCase{'A', 1646, 5},    // ("WU", "I")
                                           CountdownCase{'N', 1648, 60},   // ("TU", "I")
                                           CountdownCase{'Q', 1643, 3}),
                         [](const auto& info) { return std::string(1, info.param.mode); });

TEST_F(ViewLinkTest, SdiMeasurementCountsDownItsAnnouncedTime) {
    Start('S');
    ASSERT_TRUE(RunUntilConnected());
    std::string measuring;
    ASSERT_TRUE(RunUntil(
        [&] {
            for (int id : kStatusStatics)
                if (Text(id).find("Measuring: 00:") != std::string::npos) measuring = Text(id);
            return !measuring.empty();
        },
        20000));
    EXPECT_GE(Remaining(measuring), 0);
}

// The requests of one code among the simulator's received lines.
int CountOf(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<int>(std::count(lines.begin(), lines.end(), line));
}

// The texts of the protocol log's lines, without their time stamps.
std::vector<std::string> LogTexts(const std::string& path) {
    plat::FlushLogFiles();
    std::ifstream in(path, std::ios::binary);
    std::vector<std::string> texts;
    std::string line;
    while (std::getline(in, line)) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        const size_t bar = line.find("  | ");
        if (bar != std::string::npos) texts.push_back(line.substr(bar + 4));
    }
    return texts;
}

struct PollingCase {
    const char* setting;  // "Polling interval"
    int seconds;          // the interval polled at
};
class PolledMode : public ViewLinkTest, public ::testing::WithParamInterface<PollingCase> {};

TEST_P(PolledMode, AsksForTheSelectedMessagesAtThePollingInterval) {
    const PollingCase& c = GetParam();
    Start('P', [](SimDevice& d, int64_t now) { d.SetValue("TU", "R", "0000000011010000", now); },
          [&] { plat::WriteProfileString(kSettingsSection, "Polling interval", c.setting); });
    ASSERT_TRUE(RunUntilConnected());
    RunFor(2000);
    ClearReceived();
    RunFor(30000);
    const std::vector<std::string> lines = Received();
    const int polls = 30 / c.seconds;
    for (const char* code : {"?R1", "?R3", "?R4"}) {
        EXPECT_GE(CountOf(lines, code), polls - 1) << code;
        EXPECT_LE(CountOf(lines, code), polls + 1) << code;
    }
    EXPECT_EQ(CountOf(lines, "?R2"), 0);  // no PTU field in its own message
    EXPECT_EQ(Text(1354), "");
    EXPECT_EQ(View().GetFieldLook(1354), FieldLook::Blank);
    EXPECT_EQ(Text(1648), "");  // selected for the composite message only: no status line
    EXPECT_LE(Remaining(Text(1646)), c.seconds) << Text(1646);

    // The "Active command" lines are logged when they change, not on every tick.
    std::string last;
    int activeLines = 0;
    for (const std::string& text : LogTexts(Engine().GetComLogPath())) {
        if (text.rfind("Active command", 0) != 0) continue;
        EXPECT_NE(text, last);
        last = text;
        ++activeLines;
    }
    EXPECT_GT(activeLines, 0);
}

INSTANTIATE_TEST_SUITE_P(Intervals, PolledMode,
                         ::testing::Values(PollingCase{"5", 5},
                                           PollingCase{"0", 3}),  // not on every tick: the default
                         [](const auto& info) { return std::string("Setting") + info.param.setting; });

TEST_F(ViewLinkTest, AutomaticModeListensAndTheEnteredIntervalReachesTheDevice) {
    Start('A');
    ASSERT_TRUE(RunUntilConnected());
    RunFor(2000);
    ClearReceived();
    RunFor(20000);
    for (const std::string& line : Received()) EXPECT_EQ(line, "?") << "the view only keeps the link alive";

    // A new wind interval typed into the view goes to the device, and the
    // wind line counts down from it.
    plat::CWnd* edit = View().GetDlgItem(1353);
    ASSERT_TRUE(edit->IsWindowEnabled());
    edit->SetWindowText("");
    plat::test::Type(edit, "10");
    plat::test::Key(edit, plat::VK_RETURN);
    ASSERT_TRUE(RunUntil([&] { return DeviceValue("WU", "I") == "10"; }, 10000));
    EXPECT_TRUE(RunUntil([&] { return Remaining(Text(1646)) == 9; }, 30000)) << Text(1646);
}

// Device Settings changes the mode by clicks on its radio buttons and check
// boxes, and the device confirms the change in its old form or in its new
// one (CRC or plain). After each change the view speaks the new mode at
// once: the status bar names it and the device gets the mode's requests.
class ViewModeChange : public ViewLinkTest, public ::testing::WithParamInterface<bool> {
protected:
    // Device Settings opened from the menu, the controls clicked on their
    // marks, then OK; true when the dialog ended. The device's requests are
    // forgotten before OK.
    bool ChangeByDeviceSettings(const std::vector<int>& clicks) {
        bool ended = false;
        plat::test::RunModal([&] { Command(32784); return plat::INT_PTR(plat::IDOK); },
                             [&] {
                                 plat::CWnd* dialog = plat::CWnd::GetActiveWindow();
                                 ASSERT_NE(dialog, nullptr);
                                 for (int id : clicks) plat::test::Click(dialog->GetDlgItem(id), plat::CPoint(6, 6));
                                 ClearReceived();
                                 plat::test::ClickDlgItem(dialog, plat::IDOK);
                                 ended = RunUntil([&] { return !dialog->IsModalLoopRunning(); }, 20000);
                             });
        return ended;
    }
};

// A request of the mode's own: a data request of the ASCII modes (in the
// CRC form with its three CRC characters) or the NMEA query.
bool IsRequestOfMode(const std::string& line, char mode) {
    static const std::regex plain("\\?R[0-4]"), crc("\\?r[0-4]..."), nmea("\\$--WIQ,XDR\\*2D");
    switch (mode) {
    case 'P': case 'A': return std::regex_match(line, plain);
    case 'p': case 'a': return std::regex_match(line, crc);
    case 'Q': return std::regex_match(line, nmea);
    default: return false;
    }
}

TEST_P(ViewModeChange, DeviceSettingsChangesTheModeAndTheViewSpeaksItAtOnce) {
    const bool newForm = GetParam();
    Start('P', [&](SimDevice& d, int64_t) { d.SetModeChangeInNewForm(newForm); });
    ASSERT_TRUE(RunUntilConnected());
    enum { kNmea = 1499, kQueryOnly = 1065, kAscii = 1490, kPollingOnly = 1068, kCrc = 1067 };
    const struct {
        std::vector<int> clicks;
        char mode;
    } steps[] = {
        {{kCrc}, 'p'},  {{kPollingOnly}, 'a'},  {{kCrc}, 'A'},
        {{kPollingOnly}, 'P'},  {{kNmea, kQueryOnly}, 'Q'},  {{kAscii, kPollingOnly, kCrc}, 'p'},
        {{kNmea}, 'N'},  {{kAscii, kCrc}, 'a'},  {{kNmea, kQueryOnly}, 'Q'},
        {{kQueryOnly}, 'N'},  {{kAscii, kPollingOnly}, 'P'},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(std::string("to ") + step.mode);
        ASSERT_TRUE(ChangeByDeviceSettings(step.clicks));
        EXPECT_EQ(DeviceValue("XU", "M"), std::string(1, step.mode));
        EXPECT_EQ(Engine().GetProtocol(), std::string(1, step.mode));
        const auto* mode =
            std::find_if(std::begin(kModes), std::end(kModes), [&](const ModeCase& m) { return m.mode == step.mode; });
        EXPECT_EQ(Pane(2), mode->description);
        if (step.mode != 'N') {  // automatic NMEA: the view only listens
            EXPECT_TRUE(RunUntil([&] {
                const std::vector<std::string> lines = Received();
                return std::any_of(lines.begin(), lines.end(),
                                   [&](const std::string& l) { return IsRequestOfMode(l, step.mode); });
            }, 5000));
        }
        EXPECT_EQ(Engine().IsConnected(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(AnswerForms, ViewModeChange, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "InTheNewForm" : "InTheOldForm"; });

// Line settings that the port refuses (a bad value in the settings file) are
// shown once, and logged once; the view's timer goes on trying quietly, and
// opens the port at its next tick once the settings are mended.
TEST_F(ViewLinkTest, RefusedLineSettingsAreShownOnceWhileTheViewRetries) {
    Start('P', {}, [] { plat::WriteProfileInt(kSettingsSection, "DataBits", 9); });
    RunFor(5000);
    EXPECT_EQ(Engine().GetPortNumber(), 0);
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].text, "Unable to configure COM7: bad data bits in baud=19200 parity=N data=9 stop=1.");
    app->m_DataBits = 8;
    EXPECT_TRUE(plat::RunUntil([&] { return Engine().GetPortNumber() != 0; }, 600)) << "the ticks try again";
    plat::FlushLogFiles();
    std::ifstream log(home->LogFolder() + "/KVRConf-PortLog_1.txt");
    const std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    size_t refused = 0;
    for (size_t at = text.find("data=9"); at != std::string::npos; at = text.find("data=9", at + 1)) ++refused;
    EXPECT_EQ(refused, 2u) << "the failure's two lines, once:\n" << text;
}

// The aux. temperature input's mode, read out with the other settings,
// names the analog panel's field.
TEST_F(ViewLinkTest, ALeafWetnessSensorNamesTheAuxTemperatureField) {
    Start('P', [](SimDevice& d, int64_t now) { d.SetValue("IP", "M", "L", now); });
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(Engine().GetValue("IP", "M"), "L");
    EXPECT_EQ(Text(1437), "Leaf wetness:");
}

// The composite message on ("Composite=1"): the view asks "?R0" once its
// read-out is done, and the answer's values are stored in every protocol.
// The fields show them in the polled protocol and in an automatic one with
// an automatic interval ("XU", "I"); in an automatic protocol whose interval
// is 0 every field is empty, as the field looks decide.
struct CompositeCase {
    char mode;
    const char* interval;  // ("XU", "I")
    bool shown;
};
class CompositeAnswer : public ViewLinkTest, public ::testing::WithParamInterface<CompositeCase> {};

TEST_P(CompositeAnswer, FillsTheFieldsUnlessTheAutomaticIntervalIsZero) {
    const CompositeCase& c = GetParam();
    Start(c.mode, [&](SimDevice& d, int64_t now) { d.SetValue("XU", "I", c.interval, now); },
          [] { plat::WriteProfileInt(kSettingsSection, "Composite", 1); });
    ASSERT_TRUE(RunUntilConnected());
    ASSERT_TRUE(RunUntil([&] { return !Engine().GetDictionary().GetValue("R1", "Dm").empty(); }, 10000));
    RunFor(1000);
    const std::vector<std::string> lines = Received();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "?R0"), lines.end());
    for (const auto& [field, code, property] :
         {std::tuple{1342, "R1", "Dm"}, std::tuple{1350, "R1", "Sm"}, std::tuple{1354, "R2", "Ta"}}) {
        const std::string stored = Engine().GetDictionary().GetValue(code, property);
        EXPECT_FALSE(stored.empty()) << property;
        EXPECT_EQ(Text(field), c.shown ? stored : "") << property;
        EXPECT_EQ(View().GetFieldLook(field), c.shown ? FieldLook::Live : FieldLook::Blank) << property;
    }
}

INSTANTIATE_TEST_SUITE_P(Modes, CompositeAnswer,
                         ::testing::Values(CompositeCase{'P', "0", true}, CompositeCase{'A', "0", false},
                                           CompositeCase{'A', "5", true}),
                         [](const auto& info) {
                             return std::string(1, info.param.mode) + "Interval" + info.param.interval;
                         });

TEST_F(ViewLinkTest, PictureOfTheLiveView) {
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    RunFor(4000);
    ASSERT_FALSE(Text(1369).empty());
    EXPECT_FALSE(plat::test::SavePicture(Frame(), "main_view_live").empty());
}

// A window beside the view: its timer lets a box's condition be looked at
// as the clock goes on, also while nothing else runs (a stalled view), and
// it may watch the link as a dialog does.
class Watcher : public plat::CWnd {
public:
    std::function<void()> onDisconnected;
    Watcher() {
        CreateMessageOnly();
        SetTimer(1, 100);
    }
    ~Watcher() override { DestroyWindow(); }
    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM w, plat::LPARAM l, plat::LRESULT* result) override {
        if (msg == WM_KV_DISCONNECTED && onDisconnected) {
            std::exchange(onDisconnected, nullptr)();
            *result = 0;
            return plat::TRUE;
        }
        return CWnd::OnWndMsg(msg, w, l, result);
    }
};

// The port is missing at the start: "Unable to open COM7" stands while
// nobody answers it. The ticks go on beside it, silently, and open the port
// of the device that is plugged in meanwhile: the box goes by itself then
// (its cause has gone), and the device is connected and polled. Unplugged
// and plugged in again twice more, each streak brings its box, which goes
// the same way: no box is left once the link is back.
TEST_F(ViewLinkTest, UnableToOpenGoesByItselfOnceTheDeviceIsBackAndNoBoxStacks) {
    Start('P');
    plat::DetachVirtualDevice(kViewSimCom);
    sim.reset();
    const Watcher clock;
    for (int unplug = 1; unplug <= 3; ++unplug) {
        SCOPED_TRACE(unplug);
        int64_t plugInAt = -1;
        boxes->AnswerWhen(
            [&] {
                if (plugInAt < 0) plugInAt = plat::NowMs() + 3000;
                if (!sim && plat::NowMs() >= plugInAt) {
                    SimConfig config;
                    config.mode = 'P';
                    sim = SimVirtualDevice::Attach(kViewSimCom, config);
                }
                return plat::NowMs() >= plugInAt + 30000;
            },
            plat::IDOK);
        ASSERT_TRUE(RunUntil([&] { return Engine().IsConnected() && PollsQueued() > 0; }, 30000));
        ASSERT_EQ(boxes->Shown().size(), static_cast<size_t>(unplug));
        EXPECT_EQ(boxes->Shown().back().text.rfind("Unable to open COM7", 0), 0u) << boxes->Shown().back().text;
        EXPECT_TRUE(boxes->Shown().back().closed) << "it went by itself";
        plat::DetachVirtualDevice(kViewSimCom);
        sim.reset();
        ASSERT_TRUE(RunUntil([&] { return !Engine().IsConnected(); }, 10000));
    }
}

// A setting that cannot be saved at the start (the disk is full) is said
// in a box once the program runs: the settings were read, and the device on
// their port is connected and polled while the box stands.
TEST_F(ViewLinkTest, ASettingNotSavedAtTheStartIsSaidWhileTheLinkStarts) {
    const Watcher clock;
    int64_t until = -1;
    bool polledWhileTheBoxStood = false;
    boxes->AnswerWhen(
        [&] {
            if (until < 0) until = plat::NowMs() + 30000;
            polledWhileTheBoxStood =
                Frame() && Frame()->GetActiveView() && Engine().IsConnected() && PollsQueued() > 0;
            return polledWhileTheBoxStood || plat::NowMs() >= until;
        },
        plat::IDOK);
    std::string settings;
    Start('P', {}, [&] {
        settings = plat::GetProfileFilePath();
        plat::SimulateDiskFull(settings, 0);
    });
    ASSERT_TRUE(RunUntil([&] { return until >= 0 && !boxes->Shown().empty(); }, 5000));
    RunFor(1000);
    plat::EndSimulatedDiskFull();
    EXPECT_TRUE(polledWhileTheBoxStood);
    ASSERT_EQ(boxes->Shown().size(), 1u);
    EXPECT_EQ(boxes->Shown()[0].text, "A setting could not be saved in " + settings +
                                          ": No space left on device. The change is kept only until the program ends.");
}

// A window whose handler of the lost link shows a box (a restore that
// failed) and leaves it standing: the view's ticks go on, identify the
// device when it talks again and bring the link back while the box stands.
TEST_F(ViewLinkTest, ABoxInALinkLossHandlerLetsTheViewConnectAgainWhileItStands) {
    Start('P');
    ASSERT_TRUE(RunUntilConnected());
    Watcher watcher;
    Engine().GetQueue().AddMessage("WATCH", watcher.GetSafeHwnd(), 1, OMK_OWNER, 0, "DO");
    bool backWhileTheBoxStood = false, boxEnded = false;
    watcher.onDisconnected = [&] {
        sim->Script([](SimDevice& d, int64_t) { d.SetSilent(false); });
        const int64_t until = plat::NowMs() + 30000;
        boxes->AnswerWhen([&, until] { return Engine().IsConnected() || plat::NowMs() >= until; }, plat::IDOK);
        plat::AfxMessageBox("Failed to restore all configuration parameters.");
        backWhileTheBoxStood = Engine().IsConnected() != 0;
        boxEnded = true;
    };
    sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
    ASSERT_TRUE(RunUntil([&] { return boxEnded; }, 60000));
    EXPECT_TRUE(backWhileTheBoxStood);
    Engine().CancelMessages("DO", "WATCH");
}

// One identification answer that the line garbles ("0XXU,L=A"), or garbage
// glued before it (the device ran at another baud rate meanwhile): the
// device is asked again, or its answer read from its address; no question
// comes, and the device keeps its mode.
TEST_F(ViewLinkTest, AGarbledIdentificationAnswerChangesNoMode) {
    struct Case {
        const char* name;
        const char* raw;  // sent in place of the first answer, or (no line end) before it
        bool silentOnce;
    };
    for (const Case& c : {Case{"garbled", "0XXU,L=A\r\n", true}, Case{"garbage before", "nq\x8c\xf0" "Bi", false}}) {
        SCOPED_TRACE(c.name);
        Start('A');
        if (c.silentOnce) sim->Script([](SimDevice& d, int64_t) { d.SetSilent(true); });
        ASSERT_TRUE(RunUntil([&] { return Engine().GetIdentStep() == (c.silentOnce ? 3 : 2); }, 5000));
        sim->Script([&](SimDevice& d, int64_t now) {
            d.SendRaw(c.raw, now);
            d.SetSilent(false);
        });
        ASSERT_TRUE(RunUntilConnected(30000));
        RunFor(3000);
        for (const plat::ShownBox& box : boxes->Shown()) EXPECT_NE(box.text, kForceAsciiQuestion);
        EXPECT_EQ(CountOf(Received(), "?XXU,M=P"), 0);
        char mode = 0;
        sim->Script([&](SimDevice& d, int64_t) { mode = d.Mode(); });
        EXPECT_EQ(mode, 'A');
        EXPECT_EQ(Engine().GetProtocol(), "A");
        app->m_pMainWnd->DestroyWindow();
        app.reset();
        plat::DetachVirtualDevice(kViewSimCom);
    }
}

// A device in test mode "T", or garbage lines in the identification's tries,
// brings the question whether to force ASCII. While it stands the device
// may go and one come back in its place: the view sends nothing meanwhile
// and asks nothing more. Yes is then written only to the device it asked
// about, and the view polls the device that is there, in its mode.
struct QuestionCase {
    const char* name;
    char startMode;          // 'T'; 'M' (Modbus, no text): a garbage line instead of an answer
    bool vanishes;           // the port goes while the question stands
    char backMode;           // the mode of the device that comes back then; 0: none before the answer
    const char* backSerial;  // its serial number; empty: the device asked about
    char modeAfter;          // the device's mode once the view runs
    int yesWrites;           // "?XXU,M=P" at the device on the line at the end
    int questions;
};
void PrintTo(const QuestionCase& c, std::ostream* os) { *os << c.name; }

class ForceAsciiQuestion : public ViewLinkTest, public ::testing::WithParamInterface<QuestionCase> {
protected:
    void PlugIn(char mode, const std::string& serial) {
        SimConfig config;
        config.mode = mode;
        sim = SimVirtualDevice::Attach(kViewSimCom, config);
        if (!serial.empty()) sim->Script([&](SimDevice& d, int64_t now) { d.SetValue("XF", "n", serial, now); });
    }
    int Questions() {
        int n = 0;
        for (const plat::ShownBox& box : boxes->Shown()) n += box.text == kForceAsciiQuestion;
        return n;
    }
    char DeviceMode() {
        char mode = 0;
        sim->Script([&](SimDevice& d, int64_t) { mode = d.Mode(); });
        return mode;
    }
};

TEST_P(ForceAsciiQuestion, StandsWithoutTicksAndIsAnsweredToTheDeviceItAskedAbout) {
    const QuestionCase& c = GetParam();
    Start(c.startMode);
    if (c.startMode == 'M') {
        // Garbage in place of an answer at every try: one garbled answer is asked again.
        for (int attempt = 0; attempt < kUnreadAnswerTries; ++attempt) {
            ASSERT_TRUE(RunUntil([&] { return Engine().GetIdentStep() == 3; }, 5000));  // "?XXU,M!" written
            sim->Script([](SimDevice& d, int64_t now) { d.SendRaw("garbage\r\n", now); });
            ASSERT_TRUE(RunUntil([&] { return Engine().GetIdentStep() != 3; }, 5000));
        }
    }
    const Watcher clock;
    int64_t askedAt = -1;
    bool gone = false, back = false, answered = false, quietWhileAsked = false;
    size_t boxesWhileAsked = 0;
    boxes->AnswerWhen(
        [&] {
            const int64_t now = plat::NowMs();
            if (askedAt < 0) {
                askedAt = now;
                ClearReceived();
            }
            if (c.vanishes && !gone && now >= askedAt + 1000) {
                plat::DetachVirtualDevice(kViewSimCom);
                sim.reset();
                gone = true;
            }
            if (gone && c.backMode && !back && now >= askedAt + 3000) {
                PlugIn(c.backMode, c.backSerial);
                back = true;
            }
            if (now < askedAt + 10000) return false;
            quietWhileAsked = !sim || Received().empty();
            boxesWhileAsked = boxes->Shown().size();
            return answered = true;
        },
        plat::IDYES);
    ASSERT_TRUE(RunUntil([&] { return answered; }, 30000));
    EXPECT_TRUE(quietWhileAsked) << "requests reached the device while the question stood";
    EXPECT_EQ(boxesWhileAsked, 1u) << "another box came while the question stood";
    if (!sim) {
        RunFor(2000);
        PlugIn('T', "");
    }
    ASSERT_TRUE(RunUntil([&] { return Engine().IsConnected() != 0; }, 60000));
    RunFor(5000);
    EXPECT_EQ(DeviceMode(), c.modeAfter);
    EXPECT_EQ(Engine().GetProtocol(), std::string(1, c.modeAfter));
    EXPECT_EQ(CountOf(Received(), "?XXU,M=P"), c.yesWrites);
    EXPECT_EQ(Questions(), c.questions);
    EXPECT_FALSE(Text(1342).empty()) << "no wind values";
    if (c.modeAfter == 'P') {
        EXPECT_GT(CountOf(Received(), "?R1"), 0);
    }
}

const QuestionCase kQuestionCases[] = {
    {"TheDeviceStays", 'T', false, 0, "", 'P', 1, 1},
    {"TheSameDeviceComesBack", 'T', true, 'T', "", 'P', 1, 1},
    {"AnotherDeviceComesBackInA", 'T', true, 'A', "K4410042", 'A', 0, 1},
    // Gone at the answer: nothing is written; the device that comes later
    // is asked about as it is then.
    {"TheDeviceIsGoneAtTheAnswer", 'T', true, 0, "", 'P', 1, 2},
    {"AGarbageLineThenADeviceInP", 'M', true, 'P', "", 'P', 0, 1},
};
INSTANTIATE_TEST_SUITE_P(Links, ForceAsciiQuestion, ::testing::ValuesIn(kQuestionCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
