// EngineDriver: clocks the engine as the main view does, for tests and the
// benchmark until the main view exists. It is the port's owner window and the
// owner registration "VIEW", and does what the view's timer 1 does with the
// link: the identification writes ("?XZM!", CR LF, "?XXU,M!", CR LF, the
// evaluation; 500 ms a tick, 200 ms once the mode is found), the running tick
// (address query or read-out start, KVComFile::TickTimer, one
// KVComFile::CheckOutMessages, the keep-alive "?" after 15 ticks, the next
// period), the assembly of received bytes into lines for KVComFile::MessageIn,
// and the handling of WM_KV_CONNECTED and WM_KV_DISCONNECTED. It has no
// panels, polls, status texts or Modbus reset window.
//
//     KVComFile engine(app);
//     engine.LoadDictionary("kvheron.xml");
//     EngineDriver driver(engine);
//     driver.Start();                      // the first tick, 500 ms later, connects
//     plat::RunUntil([&] { return driver.connectedCount > 0; }, 10000);
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/KVComFile.h"
#include "platform/types.h"
#include "platform/wnd.h"

class EngineDriver : public plat::CWnd {
public:
    static constexpr int kTimerId = 1;
    static constexpr int kKeepAliveTicks = 15;

    explicit EngineDriver(KVComFile& engine);
    ~EngineDriver() override;

    // Registers as owner "VIEW" (kind 3, key "DO") and starts timer 1 at 500 ms.
    void Start();
    // Kills timer 1.
    void Stop();

    plat::HWND Handle() const { return m_hWnd; }
    int GetPeriod() const { return m_periodMs; }

    // What the driver has seen.
    struct Notice {
        plat::UINT msg;
        plat::WPARAM wParam;
        bool operator==(const Notice&) const = default;
    };
    std::vector<Notice> notices;     // every WM_KV_* message but the received bytes, in order
    std::vector<std::string> lines;  // every line handed to KVComFile::MessageIn
    int64_t lastByteMs = -1;         // platform clock time of the last received byte
    int connectedCount = 0;
    int disconnectedCount = 0;
    // Called inside each notice (as a window's handler runs inside the send).
    std::function<void(plat::UINT msg, plat::WPARAM wParam)> onNotice;

    plat::BOOL OnWndMsg(plat::UINT msg, plat::WPARAM wParam, plat::LPARAM lParam, plat::LRESULT* result) override;

protected:
    void OnTimer(plat::UINT_PTR id) override;

private:
    void IdentifyTick();
    void RunningTick();
    void StartNextRunningPeriod();
    void OnRxChar(unsigned char byte);
    void StartTimer(int ms);

    KVComFile& m_engine;
    unsigned m_tickCounter = 0;
    int m_periodMs = 500;
    std::string m_line;  // the line being assembled
};
