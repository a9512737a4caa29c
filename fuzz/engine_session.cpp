/*
 * Runs one fuzz input through a fresh protocol engine and aborts when the run altered the
 * dictionary's structure. The first call reads the dictionary into a static setup; from then on it
 * is swapped into each engine and swapped back, so later inputs skip the parsing. The header bytes
 * pick the engine's settings from small tables, one request may go out, waiting records are
 * queued, and then the caller's feed gets the remaining bytes. The structure is compared after
 * that, and the values are cleared for the next input.
 */
#include "fuzz/engine_session.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/wnd.h"
#include "sim/build_paths.h"

namespace fuzz {

namespace {

const char* const kProtocols[] = {"", "a", "A", "N", "p", "P", "S", "Q", "R", "T", "\xD6", "M"};
const char* const kCodes[] = {"",    "?",   "0",   "XU",  "XZM",  "R0",   "r0",  "R1", "r2",  "R5",
                              "MC1", "MC2", "MC4", "XDRP", "XDRW", "MWV", "WU",  "XF", "RC3", "TR"};
const char* const kTestSelections[] = {"1", "4", "8", "16", "32", ""};
const char* const kSelections[] = {"1111111111111111", "0000000000000000", "1010101001010101", "11110000"};
const char* const kWaitingKeys[] = {"?",   "0",   "XU",  "WU",   "XF",   "R0",   "r0",   "R1",   "R2",  "r3",
                                    "R5",  "MC1", "MC2", "MC3", "MC4", "XDRW", "XDRP", "XDRR", "XDRA", "XDRS",
                                    "MWV", "RC1", "RC3"};

// The modulo makes any byte a valid index: 14 on the twelve protocols gives entry 2, "A".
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

}  // namespace

// Values, change states and supported flags are left out, since a run may change them without
// touching the structure. Ids count from 1, and an id that finds nothing is skipped.
std::string DictionaryStructure(const CKVComList& dictionary) {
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

namespace {

// The dictionary is read once; each input's fresh engine borrows it and
// gives it back with every value, change state and supported flag as the
// file left them.
struct Setup {
    // Declared first, so the log folder and the virtual clock are in place before the constructor
    // body creates an engine.
    Environment environment;
    KVAppSettingsStub app;
    CKVComList dictionary;
    std::string structure;

    Setup() {
        KVComFile engine(app);
        std::ifstream in(build_paths::ShippedDictionary(), std::ios::binary);
        engine.ReadDictionary(in);
        // Takes the list over without copying; the local engine ends with the empty one.
        std::swap(dictionary, engine.GetDictionary());
        if (dictionary.GetCounter() == 0) std::abort();  // no dictionary: nothing would be tested
        structure = DictionaryStructure(dictionary);
    }
    // Until TakeBack, the setup holds the engine's own fresh list instead of the dictionary.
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

}  // namespace

void RunEngineSession(const uint8_t* data, size_t size,
                      const std::function<void(KVComFile& engine, std::string_view payload)>& feed) {
    Setup& setup = TheSetup();
    if (size < kEngineHeaderSize) return;
    setup.environment.boxes.Clear();
    // Outlives the engine, which keeps its handle, and still exists when the pending messages are
    // processed below.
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
        // The byte serves twice: 0x25 announces 2 values here, and as 37 % 6 = 1 it picks test
        // selection "4" below.
        engine.SetAnnouncedValueCount(data[3] >> 4);
        engine.SetOwnerWnd(window.m_hWnd);
        engine.SetValue("XU", "T", Pick(kTestSelections, data[3]), 0);
        engine.SetValue("XF", "f", "1111111111111111", 0);
        int shift = 0;
        for (const char* sensor : {"WU", "TU", "RU", "IU"}) {
            // Four strings, so the modulo keeps the low two bits: 0xE4 gives WU entry 0, TU 1, RU
            // 2 and IU 3.
            engine.SetValue(sensor, "R", Pick(kSelections, static_cast<uint8_t>(data[4] >> shift)), 0);
            shift += 2;
        }
        // The request first, so that the tick picks it ahead of the records below.
        const std::string code = Pick(kCodes, data[2]);
        if (!code.empty()) {
            engine.QueueCommand("FUZZ", window.m_hWnd, 1, OMK_SEND_ONCE, 0, code);
            engine.CheckOutMessages();
        }
        // Three bits give 0 to 7, and 7 wraps to 0.
        engine.SetSDIMode((flags >> 5) % 7);
        for (const char* key : kWaitingKeys)
            engine.GetQueue().AddMessage("FUZZ", window.m_hWnd, 1, OMK_SEND_ONCE, 0, key)->SetState(OMS_SENT);
        // Unlike the records above, these two keep the state that AddMessage gave them.
        engine.GetQueue().AddMessage("FUZZ", window.m_hWnd, 2, OMK_LISTEN, 0, "TR");
        engine.GetQueue().AddMessage("FUZZ", window.m_hWnd, 3, OMK_POLL_AUTO, 5, "R1");

        feed(engine, std::string_view(reinterpret_cast<const char*>(data) + kEngineHeaderSize, size - kEngineHeaderSize));
        if (DictionaryStructure(engine.GetDictionary()) != setup.structure) {
            std::fprintf(stderr, "The dictionary's structure changed.\n");
            std::abort();
        }
        // Has to come before the block ends, or the dictionary would be destroyed with the engine.
        setup.TakeBack(engine);
    }
    plat::ProcessPending();
}

}  // namespace fuzz
