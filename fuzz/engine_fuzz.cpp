// Fuzz target of the protocol engine's intake: random and mutated device
// lines through KVComFile::MessageIn in every protocol letter, with records
// that wait for the keys that the lines answer, and ticks of the link state
// machine between them. Each input runs on a fresh engine with the shipped
// dictionary (no port is open, so writes go nowhere); afterwards the
// dictionary's structure (commands, properties, units) must be what the
// file gave, else the target aborts. The engine's logs go to a temporary
// folder that the target removes at its end.
//
// Input: five header bytes, then the lines, separated by LF; a line that
// begins with the byte 0x01 is a tick (KVComFile::TickTimer and
// KVComFile::CheckOutMessages) instead.
//   0  protocol letter (index into kProtocols)
//   1  flags: 1 composite, 2 fast mode, 4 manager open, 8 waits-R5,
//      16 address unknown; the top three bits the SDI-12 state
//   2  the request written before the first line, whose key becomes the
//      last sent code (index into kCodes; "" writes none)
//   3  test selection ("XU", "T") (index into kTestSelections); its top
//      four bits the announced SDI-12 value count
//   4  selections: two bits per sensor WU, TU, RU, IU pick its "R" string
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <system_error>

#include "engine/KVComFile.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/thread.h"
#include "platform/wnd.h"

namespace {

const char* const kProtocols[] = {"", "a", "A", "N", "p", "P", "S", "Q", "R", "T", "\xD6", "M"};
const char* const kCodes[] = {"",    "?",   "0",   "XU",  "XZM",  "R0",   "r0",  "R1", "r2",  "R5",
                              "MC1", "MC2", "MC4", "XDRP", "XDRW", "MWV", "WU",  "XF", "RC3", "TR"};
const char* const kTestSelections[] = {"1", "4", "8", "16", "32", ""};
const char* const kSelections[] = {"1111111111111111", "0000000000000000", "1010101001010101", "11110000"};
constexpr size_t kHeaderSize = 5;
const char* const kWaitingKeys[] = {"?",   "0",   "XU",  "WU",   "XF",   "R0",   "r0",   "R1",   "R2",  "r3",
                                    "R5",  "MC1", "MC2", "MC3", "MC4", "XDRW", "XDRP", "XDRR", "XDRA", "XDRS",
                                    "MWV", "RC1", "RC3"};

template <class T, size_t N>
const T& Pick(const T (&table)[N], uint8_t byte) {
    return table[byte % N];
}

// A window that takes every engine message and does nothing with it.
class SinkWnd : public plat::CWnd, public KVLastMessageTarget {
public:
    SinkWnd() { CreateMessageOnly(); }
    ~SinkWnd() override { DestroyWindow(); }
    void SetLastMessage(int, int) override {}
};

// Every structural field of the dictionary, in creation order.
std::string Structure(const CKVComList& dictionary) {
    std::string out;
    for (int c = 1; c <= dictionary.GetCounter(); ++c) {
        const KVComCommand* command = dictionary.FindByID(c);
        if (!command) continue;
        out += "C" + command->GetName() + "|" + command->GetDesc() + "|" + std::to_string(command->GetType()) + "|" +
               std::to_string(command->GetID()) + "\n";
        const CKVPropList& props = command->GetProps();
        for (int p = 1; p <= props.GetCounter(); ++p) {
            const KVComProp* prop = props.FindByID(p);
            if (!prop) continue;
            out += " P" + prop->GetID() + "|" + prop->GetDesc() + "|" + std::to_string(prop->GetPos()) + "|" +
                   std::to_string(prop->GetType()) + "\n";
            const CKVUnitList& units = prop->GetUnits();
            for (int u = 1; u <= units.GetCount(); ++u) {
                const KVComUnit* unit = units.FindByID(u);
                if (unit) out += "  U" + unit->GetID() + "|" + unit->GetDesc() + "\n";
            }
        }
    }
    return out;
}

// The dictionary is read once; each input's fresh engine borrows it and
// gives it back with every value, change state and supported flag as the
// file left them.
struct Setup {
    KVAppSettingsStub app;
    CKVComList dictionary;
    std::string structure;
    plat::MessageBoxScript boxes;

    std::string home;

    Setup() {
        std::string pattern = std::filesystem::temp_directory_path().string() + "/kvr-fuzz-XXXXXX";
        if (!::mkdtemp(pattern.data())) std::abort();
        home = pattern;
        ::setenv("XDG_STATE_HOME", home.c_str(), 1);
        plat::UseVirtualClock();
        plat::SetGuiThread();
        plat::ResetMessageCore();
        KVComFile engine(app);
        std::ifstream in(KVR_FUZZ_DICTIONARY, std::ios::binary);
        engine.ReadDictionary(in);
        std::swap(dictionary, engine.GetDictionary());
        if (dictionary.GetCounter() == 0) std::abort();  // no dictionary: nothing would be tested
        structure = Structure(dictionary);
    }
    ~Setup() {
        std::error_code ignored;
        std::filesystem::remove_all(home, ignored);
    }
    void Lend(KVComFile& engine) { std::swap(dictionary, engine.GetDictionary()); }
    void TakeBack(KVComFile& engine) {
        std::swap(dictionary, engine.GetDictionary());
        for (int c = 1; c <= dictionary.GetCounter(); ++c) {
            KVComCommand* command = dictionary.FindByID(c);
            command->SetSupported(1);
            CKVPropList& props = command->GetProps();
            for (int p = 1; p <= props.GetCounter(); ++p) {
                KVComProp* prop = props.FindByID(p);
                prop->SetAvailability(0);  // empties the value as well
                prop->SetValue("", CHANGE_NONE);
                prop->SetValue2("");
            }
        }
    }
};

Setup& TheSetup() {
    static Setup setup;
    return setup;
}

void FeedLine(KVComFile& engine, const std::string& line) {
    if (!line.empty() && line[0] == '\x01') {
        engine.TickTimer();
        engine.CheckOutMessages();
        return;
    }
    std::string answeredCode;
    engine.MessageIn(line, answeredCode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Setup& setup = TheSetup();
    if (size < kHeaderSize) return 0;
    setup.boxes.Clear();
    SinkWnd window;
    {
        KVComFile engine(setup.app);
        setup.Lend(engine);
        const uint8_t flags = data[1];
        engine.SetProtocol(Pick(kProtocols, data[0]));
        engine.SetAddress(flags & 16 ? "" : "0");
        engine.SetComposite(flags & 1);
        engine.SetFastMode(flags & 2 ? 1 : 0);
        engine.SetManagerOpen(flags & 4 ? 1 : 0);
        engine.SetWaitsR5(flags & 8 ? 1 : 0);
        engine.SetAnnouncedValueCount(data[3] >> 4);
        engine.SetOwnerWnd(window.m_hWnd);
        engine.SetValue("XU", "T", Pick(kTestSelections, data[3]), 0);
        engine.SetValue("XF", "f", "1111111111111111", 0);
        int shift = 0;
        for (const char* sensor : {"WU", "TU", "RU", "IU"}) {
            engine.SetValue(sensor, "R", Pick(kSelections, static_cast<uint8_t>(data[4] >> shift)), 0);
            shift += 2;
        }
        // The request first, so that the tick picks it ahead of the records below.
        const std::string code = Pick(kCodes, data[2]);
        if (!code.empty()) {
            engine.QueueCommand("FUZZ", window.m_hWnd, 1, OMK_SEND_ONCE, 0, code);
            engine.CheckOutMessages();
        }
        engine.SetSDIMode((flags >> 5) % 7);
        for (const char* key : kWaitingKeys)
            engine.GetQueue().AddMessage("FUZZ", window.m_hWnd, 1, OMK_SEND_ONCE, 0, key)->SetState(OMS_SENT);
        engine.GetQueue().AddMessage("FUZZ", window.m_hWnd, 2, OMK_LISTEN, 0, "TR");
        engine.GetQueue().AddMessage("FUZZ", window.m_hWnd, 3, OMK_POLL_AUTO, 5, "R1");

        const std::string input(reinterpret_cast<const char*>(data) + kHeaderSize, size - kHeaderSize);
        size_t start = 0;
        while (start <= input.size()) {
            const size_t end = input.find('\n', start);
            FeedLine(engine, input.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos) break;
            start = end + 1;
        }
        if (Structure(engine.GetDictionary()) != setup.structure) {
            std::fprintf(stderr, "The dictionary's structure changed.\n");
            std::abort();
        }
        setup.TakeBack(engine);
    }
    plat::ProcessPending();
    return 0;
}
