// A device on a virtual COM port for the monitor's tests: it sends what the
// test gives it, paced by the line, and records the line settings and the
// break state it sees.
#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/serial_virtual.h"

class LineDevice : public plat::VirtualSerialDevice {
public:
    static std::shared_ptr<LineDevice> Attach(int comNumber) {
        auto device = std::make_shared<LineDevice>();
        plat::AttachVirtualDevice(comNumber, device);
        return device;
    }

    // Bytes that go out from now on (any thread).
    void Send(std::string bytes) {
        {
            std::lock_guard lock(m_mutex);
            m_pending += bytes;
        }
        RequestPoll();
    }
    std::vector<std::string> Settings() {
        std::lock_guard lock(m_mutex);
        return m_settings;
    }

    void OnHostBytes(std::string_view, int64_t) override {}
    void OnLineSettings(int baud, char parity, int dataBits, int stopBits) override {
        std::lock_guard lock(m_mutex);
        m_settings.push_back(std::to_string(baud) + "," + std::to_string(dataBits) + "," + parity + "," +
                             std::to_string(stopBits));
    }
    int64_t NextWakeMs() override {
        std::lock_guard lock(m_mutex);
        return m_pending.empty() ? INT64_MAX : plat::NowMs();
    }
    std::string Poll(int64_t) override {
        std::lock_guard lock(m_mutex);
        return std::exchange(m_pending, {});
    }

private:
    std::mutex m_mutex;
    std::string m_pending;
    std::vector<std::string> m_settings;
};
