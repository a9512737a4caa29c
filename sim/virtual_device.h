// The simulator in-process, on the far side of a virtual COM port of the
// platform (serial_virtual.h): on the virtual clock a whole connection runs
// in milliseconds.
//
//     auto sim = SimVirtualDevice::Attach(7);           // COM7, polled ASCII at address 0
//     ... the program opens COM7 ...
//     sim->Script([](SimDevice& d, int64_t now) { d.SetMode('A', now); });
//     plat::DetachVirtualDevice(7);
//
// The platform paces the bytes at the line's settings, so the device sends
// each line whole when it is ready. Script runs under the device's lock and
// then lets the line poll the device again, so a test may call it from any
// thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "platform/serial_virtual.h"
#include "sim/device.h"

class SimVirtualDevice : public plat::VirtualSerialDevice {
public:
    explicit SimVirtualDevice(const SimConfig& config = {});

    // A new simulator attached to COMn.
    static std::shared_ptr<SimVirtualDevice> Attach(int comNumber, const SimConfig& config = {});

    // Runs fn on the device with the platform clock's time.
    void Script(const std::function<void(SimDevice& device, int64_t nowMs)>& fn);

    void OnHostBytes(std::string_view bytes, int64_t nowMs) override;
    int64_t NextWakeMs() override;
    std::string Poll(int64_t nowMs) override;

private:
    std::mutex m_mutex;
    SimDevice m_device;
};
