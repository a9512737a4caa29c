// Fuzz target of the dictionary reader: the bytes of a "kvheron.xml" through
// KVComFile::ReadDictionary into a fresh engine's dictionary, and then the
// engine at work on what it read: every setting stored, read back and
// selected, the read-out and a settings write of every command queued and
// ticked out (with no port open, so writes go nowhere), and an answer of
// every command, built from its own properties and units, through
// KVComFile::MessageIn. Besides crashes, hangs and sanitizer reports the
// target aborts when the lists' ids are not 1, 2, 3 ... in creation order,
// and when the engine's work changed the dictionary's structure.
//
// Input: the file's bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

#include "engine/KVComFile.h"
#include "fuzz/engine_session.h"
#include "fuzz/fuzz_support.h"
#include "platform/wnd.h"

namespace {

// A window that takes every engine message and does nothing with it.
class SinkWnd : public plat::CWnd, public KVLastMessageTarget {
public:
    SinkWnd() { CreateMessageOnly(); }
    ~SinkWnd() override { DestroyWindow(); }
    void SetLastMessage(int, int) override {}
};

void Fail(const char* what) {
    std::fprintf(stderr, "%s\n", what);
    std::abort();
}

template <class List>
void CheckIds(const List& list, int count) {
    for (int id = 1; id <= count; ++id)
        if (!list.FindByID(id) || list.FindByID(id)->m_id != id) Fail("An id is not its place in creation order.");
    if (list.FindByID(count + 1)) Fail("A list holds more than its counter.");
}

void CheckIds(const CKVComList& dictionary) {
    CheckIds(dictionary, dictionary.GetCounter());
    for (int c = 1; c <= dictionary.GetCounter(); ++c) {
        const CKVPropList& props = dictionary.FindByID(c)->GetProps();
        CheckIds(props, props.GetCounter());
        for (int p = 1; p <= props.GetCounter(); ++p) {
            const CKVUnitList& units = props.FindByID(p)->GetUnits();
            CheckIds(units, units.GetCount());
        }
    }
}

// The answer of a command in the ASCII form: address, code, then every
// property with its first unit (or "1").
std::string AnswerOf(const KVComCommand& command) {
    std::string line = "0" + command.GetName();
    const CKVPropList& props = command.GetProps();
    for (int p = 1; p <= props.GetCounter(); ++p) {
        const KVComProp* prop = props.FindByID(p);
        const KVComUnit* unit = prop->GetUnits().FindByID(1);
        line += "," + prop->GetID() + "=" + (unit ? unit->GetID() : std::string("1"));
    }
    return line;
}

void Exercise(KVComFile& engine, plat::HWND window) {
    CKVComList& dictionary = engine.GetDictionary();
    engine.SetProtocol("P");
    engine.SetAddress("0");
    engine.StartReadout("VIEW", window);
    for (int c = 1; c <= dictionary.GetCounter(); ++c) {
        const KVComCommand* command = dictionary.FindByID(c);
        const std::string name = command->GetName();
        const CKVPropList& props = command->GetProps();
        for (int p = 1; p <= props.GetCounter(); ++p) {
            const KVComProp* prop = props.FindByID(p);
            const std::string id = prop->GetID();
            const KVComUnit* unit = prop->GetUnits().FindByID(prop->GetUnits().GetCount());
            engine.SetValue(name, id, unit ? unit->GetID() : "2", CHANGE_ALWAYS);
            (void)engine.GetValue(name, id);
            (void)engine.GetUnitDesc(name, id);
            (void)engine.IsParameterSelected(name, prop->GetPos(), false);
        }
        (void)engine.GetCommandState(name, false);
        engine.SendSettings("FUZZ", window, 1, name);
    }
    for (int tick = 0; tick < 4; ++tick) {
        engine.TickTimer();
        engine.CheckOutMessages();
    }
    for (int c = 1; c <= dictionary.GetCounter(); ++c) {
        std::string answered;
        engine.MessageIn(AnswerOf(*dictionary.FindByID(c)), answered);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::Environment environment;
    static KVAppSettingsStub app;
    environment.boxes.Clear();
    {
        SinkWnd window;
        KVComFile engine(app);
        engine.SetOwnerWnd(window.m_hWnd);
        std::istringstream file(std::string(reinterpret_cast<const char*>(data), size));
        engine.ReadDictionary(file, "kvheron.xml");
        CheckIds(engine.GetDictionary());
        const std::string structure = fuzz::DictionaryStructure(engine.GetDictionary());
        Exercise(engine, window.m_hWnd);
        if (fuzz::DictionaryStructure(engine.GetDictionary()) != structure) Fail("The dictionary's structure changed.");
    }
    plat::ProcessPending();
    return 0;
}
