// The virtual serial line: an in-process device on the far side, with the
// line's byte times, driven by a pump thread that waits on the platform clock.
//
// Times on the wire are kept in nanoseconds (a byte at 19200 baud takes
// 520833 ns); the pump wakes at the millisecond in which the next byte's
// transmission ends or the device wants to be polled.
#include "platform/serial_virtual.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <mutex>

#include "platform/clock.h"
#include "platform/serial_backend.h"
#include "platform/thread.h"

namespace plat {

VirtualSerialDevice::~VirtualSerialDevice() = default;
void VirtualSerialDevice::OnLineSettings(int, char, int, int) {}
void VirtualSerialDevice::OnModemLines(bool, bool) {}

namespace {

constexpr int64_t kNsPerMs = 1000000;

// Rounds up so that a wake at the returned millisecond finds the byte finished: an end at 5520833
// ns gives 6, while rounding down to 5 would wake the pump with nothing to move.
int64_t CeilMs(int64_t ns) { return (ns + kNsPerMs - 1) / kNsPerMs; }

struct TimedByte {
    int64_t endNs;  // when its transmission ends
    char byte;
};

// State shared by the caller's threads and the pump. The mutex is held while the device's
// callbacks run, so a callback must not call a line method that takes it, or it would deadlock.
struct VirtualLineState {
    std::mutex mutex;
    std::shared_ptr<VirtualSerialDevice> device;
    bool readOnly = false;
    int baud = 9600;
    char parity = 'N';
    int dataBits = 8;
    int stopBits = 1;
    bool dtr = false;
    bool rts = false;
    std::deque<TimedByte> toDevice;  // written, still on the wire
    // End of the last byte queued towards the device; a value in the past means the wire is idle.
    int64_t txFreeNs = 0;
    std::deque<TimedByte> toHost;    // sent by the device, still on the wire
    int64_t rxFreeNs = 0;
    std::string received;            // arrived, not yet read
    bool vanished = false;
    bool closing = false;
    Event pumpWake{false, false};
    Event rxReady{true, false};      // set while `received` holds bytes
    Event vanishedEvent{true, false};
    Event interrupt{false, false};
    Thread pump;

    // The product is formed in 64 bits before the division, and baud must not be zero. With 10
    // bits a byte at 9600 baud the result is 1041666 ns.
    int64_t ByteNs() const {
        return static_cast<int64_t>(BitsPerByte(parity, dataBits, stopBits)) * 1000000000LL / baud;
    }

    // Queues bytes on the wire behind those already there; caller holds the mutex.
    void Transmit(std::deque<TimedByte>& wire, int64_t& freeNs, std::string_view bytes, int64_t nowNs) {
        // A burst starts now on an idle wire, else behind the last queued byte. With 1041666 ns a
        // byte, now at 5000000 and freeNs at 7000000, two bytes end at 8041666 and 9083332.
        int64_t t = std::max(nowNs, freeNs);
        const int64_t byteNs = ByteNs();
        for (char c : bytes) {
            t += byteNs;
            wire.push_back({t, c});
        }
        freeNs = t;
    }

    // Moves the bytes whose transmission has ended; caller holds the mutex.
    static std::string Arrived(std::deque<TimedByte>& wire, int64_t nowNs) {
        // End times ascend along the queue, so the first unfinished byte at the front ends the
        // search.
        std::string bytes;
        while (!wire.empty() && wire.front().endNs <= nowNs) {
            bytes += wire.front().byte;
            wire.pop_front();
        }
        return bytes;
    }

    // Does what is due at nowMs and returns the next time something is due.
    int64_t Step(int64_t nowMs) {
        // Caller holds the mutex. Host bytes are handed over before the poll, so a device made due
        // by them can answer in the same step; its answer still needs its byte times before it
        // reaches `received`.
        const int64_t nowNs = nowMs * kNsPerMs;
        const std::string fromHost = Arrived(toDevice, nowNs);
        if (!fromHost.empty()) device->OnHostBytes(fromHost, nowMs);
        if (device->NextWakeMs() <= nowMs) Transmit(toHost, rxFreeNs, device->Poll(nowMs), nowNs);
        const std::string toReader = Arrived(toHost, nowNs);
        if (!toReader.empty()) {
            received += toReader;
            rxReady.Set();
        }
        // The wake time is asked again because the poll may have moved it. The floor of nowMs + 1
        // keeps a device that stays due from making the pump spin. INT64_MAX passes through when
        // both wires are empty, and Pump then waits without a time-out.
        int64_t next = std::max(device->NextWakeMs(), nowMs + 1);
        if (!toDevice.empty()) next = std::min(next, CeilMs(toDevice.front().endNs));
        if (!toHost.empty()) next = std::min(next, CeilMs(toHost.front().endNs));
        return next;
    }

    void Pump() {
        for (;;) {
            int64_t timeout = INFINITE_WAIT;
            {
                std::lock_guard lock(mutex);
                if (closing) return;
                if (!vanished) {
                    const int64_t now = NowMs();
                    const int64_t next = Step(now);
                    if (next != INT64_MAX) timeout = std::max<int64_t>(0, next - now);
                }
            }
            // Waits with the mutex released, so that Write, Vanish and the destructor can change
            // the state and wake the pump. After a vanish it sleeps here until the line is closed.
            WaitAny({&pumpWake}, timeout);
        }
    }

    // Drops what is still on the wires but keeps `received`, so the reader can still fetch bytes
    // that had already arrived.
    void Vanish() {
        std::lock_guard lock(mutex);
        vanished = true;
        toDevice.clear();
        toHost.clear();
        vanishedEvent.Set();
        pumpWake.Set();
    }
};

struct Registry {
    struct Entry {
        std::shared_ptr<VirtualSerialDevice> device;
        // Weak, so the registry does not keep a closed line alive; an expired pointer means that
        // the number is free to open.
        std::weak_ptr<VirtualLineState> line;
    };
    std::mutex mutex;
    std::map<int, Entry> entries;

    static Registry& Get() {
        static Registry r;
        return r;
    }
};

class VirtualLine : public SerialBackend {
public:
    VirtualLine(int comNumber, std::shared_ptr<VirtualLineState> state)
        : m_comNumber(comNumber), m_state(std::move(state)) {
        VirtualLineState& s = *m_state;
        {
            std::lock_guard lock(s.mutex);
            // The device learns the initial settings before the pump starts, hence before any
            // bytes or polls from this line.
            s.device->OnLineSettings(s.baud, s.parity, s.dataBits, s.stopBits);
        }
        // The thread borrows the state by reference, which holds because the destructor joins it
        // before m_state is released.
        s.pump.Start([&s] { s.Pump(); });
    }

    // The mutex must be free again before the join, since Pump needs it to see `closing`.
    ~VirtualLine() override {
        {
            std::lock_guard lock(m_state->mutex);
            m_state->closing = true;
        }
        m_state->pumpWake.Set();
        m_state->pump.Join();
    }

    std::string DevicePath() const override { return "virtual:COM" + std::to_string(m_comNumber); }

    // Bytes already on the wire keep their end times; the new settings apply to those queued
    // afterwards.
    bool Configure(int baud, char parity, int dataBits, int stopBits) override {
        std::lock_guard lock(m_state->mutex);
        VirtualLineState& s = *m_state;
        s.baud = baud;
        s.parity = parity;
        s.dataBits = dataBits;
        s.stopBits = stopBits;
        if (!s.vanished) s.device->OnLineSettings(baud, parity, dataBits, stopBits);
        return true;
    }

    size_t Read(char* buffer, size_t size) override {
        std::lock_guard lock(m_state->mutex);
        std::string& r = m_state->received;
        const size_t n = std::min(size, r.size());
        std::copy_n(r.begin(), n, buffer);
        r.erase(0, n);
        // Reset under the mutex that Step holds when it sets the event, so event and buffer cannot
        // disagree.
        if (r.empty()) m_state->rxReady.Reset();
        return n;
    }

    size_t BytesWaiting() override {
        std::lock_guard lock(m_state->mutex);
        return m_state->received.size();
    }

    unsigned WaitEvent(int64_t timeoutMs) override {
        VirtualLineState& s = *m_state;
        // The interrupt leaves no flag in the state, so only the wait's result tells of it. The
        // other bits are read afresh under the mutex; if another thread has emptied the buffer
        // meanwhile, the result can be 0 before the time-out.
        unsigned bits = WaitAny({&s.interrupt, &s.vanishedEvent, &s.rxReady}, timeoutMs) == 0 ? SERIAL_EV_INTERRUPT : 0u;
        std::lock_guard lock(s.mutex);
        if (s.vanished) bits |= SERIAL_EV_VANISHED;
        if (!s.received.empty()) bits |= SERIAL_EV_RXCHAR;
        return bits;
    }

    void Interrupt() override { m_state->interrupt.Set(); }

    // Never blocks, so the time-out is unused: all bytes are queued at once and the pump delivers
    // them as their times end. The wake is needed because the pump may be sleeping without a
    // time-out.
    size_t Write(std::string_view bytes, int64_t) override {
        std::lock_guard lock(m_state->mutex);
        VirtualLineState& s = *m_state;
        if (s.readOnly || s.vanished) return 0;
        s.Transmit(s.toDevice, s.txFreeNs, bytes, NowMs() * kNsPerMs);
        s.pumpWake.Set();
        return bytes.size();
    }

    bool Purge(bool input, bool output) override {
        std::lock_guard lock(m_state->mutex);
        VirtualLineState& s = *m_state;
        // Only arrived bytes are dropped; those still in toHost arrive later.
        if (input) {
            s.received.clear();
            s.rxReady.Reset();
        }
        if (output) {
            s.toDevice.clear();
            // Without this the next write would wait behind the bytes just discarded.
            s.txFreeNs = 0;
        }
        return true;
    }

    bool SetDtr(bool on) override { return SetModemLines(on, m_state->rts); }
    bool SetRts(bool on) override { return SetModemLines(m_state->dtr, on); }
    bool SetBreak(bool) override { return true; }
    bool GetCts() override { return false; }
    bool HasModemLines() const override { return true; }

private:
    bool SetModemLines(bool dtr, bool rts) {
        std::lock_guard lock(m_state->mutex);
        VirtualLineState& s = *m_state;
        // The device is told of changes only: both lines start false, so a first SetDtr(false)
        // calls nothing.
        if (s.vanished || (s.dtr == dtr && s.rts == rts)) return true;
        s.dtr = dtr;
        s.rts = rts;
        s.device->OnModemLines(dtr, rts);
        return true;
    }

    const int m_comNumber;
    std::shared_ptr<VirtualLineState> m_state;
};

}  // namespace

// Only wakes the pump, and Step polls only if NextWakeMs is due, so the device must bring that
// time forward first. It takes the registry's mutex but not the line's, so a device callback may
// call it.
void VirtualSerialDevice::RequestPoll() {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    for (auto& [number, entry] : r.entries) {
        if (entry.device.get() != this) continue;
        if (auto line = entry.line.lock()) line->pumpWake.Set();
    }
}

// A line open on the previous device vanishes instead of moving to the new one. A null device just
// detaches.
void AttachVirtualDevice(int comNumber, std::shared_ptr<VirtualSerialDevice> device) {
    DetachVirtualDevice(comNumber);
    if (!device) return;
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    r.entries[comNumber] = {std::move(device), {}};
}

void DetachVirtualDevice(int comNumber) {
    std::shared_ptr<VirtualLineState> line;
    {
        Registry& r = Registry::Get();
        std::lock_guard lock(r.mutex);
        auto it = r.entries.find(comNumber);
        if (it == r.entries.end()) return;
        line = it->second.line.lock();
        r.entries.erase(it);
    }
    // Called after the registry's mutex is released: a callback holding the line's mutex may be
    // waiting for the registry in RequestPoll, and taking the two in the opposite order could
    // deadlock.
    if (line) line->Vanish();
}

bool IsVirtualDeviceAttached(int comNumber) {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    return r.entries.count(comNumber) != 0;
}

// A snapshot in ascending order, which the map's keys give.
std::vector<int> AttachedVirtualNumbers() {
    Registry& r = Registry::Get();
    std::lock_guard lock(r.mutex);
    std::vector<int> numbers;
    for (const auto& [number, entry] : r.entries) numbers.push_back(number);
    return numbers;
}

int OpenVirtualLine(int comNumber, bool readOnly, std::unique_ptr<SerialBackend>& line) {
    std::shared_ptr<VirtualLineState> state;
    {
        Registry& r = Registry::Get();
        std::lock_guard lock(r.mutex);
        auto it = r.entries.find(comNumber);
        if (it == r.entries.end()) return ENOENT;
        if (!it->second.line.expired()) return EBUSY;
        state = std::make_shared<VirtualLineState>();
        state->device = it->second.device;
        state->readOnly = readOnly;
        // Set under the same lock as the expiry check, so two simultaneous opens cannot both
        // succeed.
        it->second.line = state;
    }
    // Built outside the registry's lock because the constructor calls the device, which may call
    // RequestPoll and need that lock.
    line = std::make_unique<VirtualLine>(comNumber, std::move(state));
    return 0;
}

}  // namespace plat
