#include "sim/virtual_device.h"

#include <climits>

#include "platform/clock.h"

SimVirtualDevice::SimVirtualDevice(const SimConfig& config) : m_device(config, plat::NowMs()) {
    m_device.SetPaced(false);
}

std::shared_ptr<SimVirtualDevice> SimVirtualDevice::Attach(int comNumber, const SimConfig& config) {
    auto device = std::make_shared<SimVirtualDevice>(config);
    plat::AttachVirtualDevice(comNumber, device);
    return device;
}

void SimVirtualDevice::Script(const std::function<void(SimDevice&, int64_t)>& fn) {
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        fn(m_device, plat::NowMs());
    }
    RequestPoll();
}

void SimVirtualDevice::OnHostBytes(std::string_view bytes, int64_t nowMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_device.OnHostBytes(bytes, nowMs);
}

int64_t SimVirtualDevice::NextWakeMs() {
    std::lock_guard<std::mutex> lock(m_mutex);
    int64_t next = m_device.NextWakeMs();
    return next < 0 ? INT64_MAX : next;
}

std::string SimVirtualDevice::Poll(int64_t nowMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_device.Poll(nowMs);
}
