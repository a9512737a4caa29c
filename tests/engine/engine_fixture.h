// Shared pieces of the engine tests: a window that records what the engine
// sends it, a fixture with an engine on the virtual clock, and builders for
// small dictionaries.
#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "engine/KVAppSettings.h"
#include "engine/KVComFile.h"
#include "engine/KVMessages.h"
#include "platform/clock.h"
#include "platform/message.h"
#include "platform/msgbox.h"
#include "platform/thread.h"
#include "platform/wnd.h"

// A message-only window that records the engine's messages; onMessage runs
// inside the send, as a dialog's handler would.
class RecorderWnd : public plat::CWnd {
public:
    struct Entry {
        plat::UINT msg;
        plat::WPARAM w;
        plat::LPARAM l;
        bool operator==(const Entry&) const = default;
    };
    std::vector<Entry> got;
    std::function<void(plat::UINT, plat::WPARAM)> onMessage;

    RecorderWnd() { CreateMessageOnly(); }
    ~RecorderWnd() override { DestroyWindow(); }
    plat::HWND Handle() const { return m_hWnd; }

    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM w, plat::LPARAM l, plat::LRESULT* result) override {
        if (msg >= plat::WM_USER) {
            got.push_back({msg, w, l});
            if (onMessage) onMessage(msg, w);
            *result = 0;
            return plat::TRUE;
        }
        return CWnd::OnWndMsg(msg, w, l, result);
    }
};

inline RecorderWnd::Entry Done(plat::WPARAM id) { return {WM_KV_COMMAND_DONE, id, 1}; }
inline RecorderWnd::Entry Failed(plat::WPARAM id) { return {WM_KV_COMMAND_FAILED, id, 1}; }

// Properties of a built command: PropertyID and PropertyPos.
using PropSpec = std::vector<std::pair<std::string, int>>;

inline KVComCommand* AddCommand(CKVComList& list, const std::string& name, int type, const PropSpec& props = {}) {
    KVComCommand* command = list.AddNew();
    command->SetName(name);
    command->SetDesc(name + " description");
    command->SetType(type);
    for (const auto& [id, pos] : props) {
        KVComProp* prop = command->GetProps().AddNew();
        prop->SetID(id);
        prop->SetDesc(id + " description");
        prop->SetPos(pos);
    }
    return command;
}

// Properties without positions.
inline PropSpec Ids(std::initializer_list<const char*> ids) {
    PropSpec spec;
    for (const char* id : ids) spec.emplace_back(id, -1);
    return spec;
}

// The message core on the virtual clock, set up before any window of a
// test exists and reset after the last one has gone.
struct MessageCoreScope {
    MessageCoreScope() {
        plat::UseVirtualClock();
        plat::SetGuiThread();
        plat::ResetMessageCore();
    }
    ~MessageCoreScope() {
        plat::ResetMessageCore();
        plat::UseRealClock();
    }
};

class EngineTest : public ::testing::Test {
protected:
    MessageCoreScope core;  // first, so that it is set up before and torn down after everything else

    void ReadText(const std::string& text) {
        std::istringstream in(text);
        engine.ReadDictionary(in);
    }
    CKVComList& Dictionary() { return engine.GetDictionary(); }
    std::vector<std::string> BoxTexts() const {
        std::vector<std::string> texts;
        for (const auto& box : boxes.Shown()) texts.push_back(box.text);
        return texts;
    }
    // The texts of the queue's live records, head to tail.
    std::vector<std::string> QueuedTexts() {
        std::vector<std::string> texts;
        for (int i = 0; i < engine.GetQueue().GetCount(); ++i) {
            COutMessage* m = engine.GetQueue().GetAt(i);
            if (m->GetId() != 0) texts.push_back(m->GetText());
        }
        return texts;
    }

    KVAppSettingsStub app;
    KVComFile engine{app};
    plat::MessageBoxScript boxes;
};
