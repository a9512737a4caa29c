// A virtual serial line for tests: a COM number backed by an in-process
// device object instead of a device node.
//
// Opening an attached COM number gives a SerialLine whose far side is the
// device. Timing follows the configured line settings (default 9600 8N1): a
// byte takes 1 start bit + data bits + a parity bit (unless 'N') + stop bits,
// so 10 bit times with 8N1 and 11 with parity.
//  - Bytes that the program writes are sent one after the other; the device
//    receives them through OnHostBytes once each byte's transmission has
//    ended (the bytes that have ended by the same millisecond come together).
//  - The bytes that Poll returns are sent back one byte time apart, the first
//    one byte time after Poll; each can be read once its transmission has ended.
//  - The device is called at its NextWakeMs. All waits, for the device and
//    for the reader, are platform waits (plat::WaitAny) with these deadlines,
//    so on the virtual clock time jumps straight to them and every run gives
//    the same result.
// A helper thread (a plat::Thread) runs the device while the line is open.
// All calls into one device are made one at a time (never two at once), so a
// device needs no lock for its own state unless a test changes it from
// another thread; after such a change the device calls RequestPoll.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace plat {

class VirtualSerialDevice {
public:
    virtual ~VirtualSerialDevice();

    // Bytes from the program, once their transmission has ended.
    virtual void OnHostBytes(std::string_view bytes, int64_t nowMs) = 0;
    // The line settings at open and after every change.
    virtual void OnLineSettings(int baud, char parity, int dataBits, int stopBits);
    // DTR and RTS after every change (both false at open).
    virtual void OnModemLines(bool dtr, bool rts);
    // When the device next wants Poll to be called (platform clock ms),
    // INT64_MAX for never. A time not later than the current one, after a
    // Poll, counts as the next millisecond.
    virtual int64_t NextWakeMs() = 0;
    // The bytes that the device sends now (may be empty).
    virtual std::string Poll(int64_t nowMs) = 0;

protected:
    // Tells the open line that NextWakeMs may have changed from outside the
    // device's own calls (for example a test scripting it). Any thread.
    void RequestPoll();
};

// Attaches a device to a COM number; the number then names the device ahead
// of the ports file and the built-in mapping. Replaces an earlier attachment.
void AttachVirtualDevice(int comNumber, std::shared_ptr<VirtualSerialDevice> device);
// Detaches it. A line that is open on it vanishes: its waits report
// SERIAL_EV_VANISHED, as when a USB adapter is pulled; bytes on the way are lost.
void DetachVirtualDevice(int comNumber);

}  // namespace plat
