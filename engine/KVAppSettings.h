// What the engine needs of the configuration program's application object:
// the serial settings, the ShowMsgs, Composite and Polling flags and the
// reply time unit. The application object implements it; the engine knows
// nothing else of the program around it. KVAppSettingsStub is the plain
// implementation that tests and the simulator use.
#pragma once

#include <string>

// The reply time unit of a baud rate in milliseconds: 600 at 1200 baud, 500
// at 2400, 400 at 4800 and 9600, 100 otherwise.
inline int ReplyTimeUnitMs(int bps) {
    switch (bps) {
    case 1200: return 600;
    case 2400: return 500;
    case 4800:
    case 9600: return 400;
    default: return 100;
    }
}

class KVAppSettings {
public:
    virtual ~KVAppSettings() = default;

    virtual std::string GetPort() const = 0;    // "COM1" ...
    virtual int GetBPS() const = 0;
    virtual int GetDataBits() const = 0;
    virtual int GetStopBits() const = 0;
    virtual std::string GetParity() const = 0;  // "None", "Even" or "Odd"
    virtual int GetShowMsgs() const = 0;        // non-zero: the engine shows its link message boxes
    virtual int GetComposite() const = 0;
    virtual int GetPolling() const = 0;
    // Stores the polling flag and writes it as the setting "Polling".
    virtual void SetPolling(int polling) = 0;
    // The reply time unit of the baud rate in milliseconds.
    virtual int GetReplyTimeout() const = 0;
};

class KVAppSettingsStub : public KVAppSettings {
public:
    std::string port = "COM1";
    int bps = 19200;
    int dataBits = 8;
    int stopBits = 1;
    std::string parity = "None";
    int showMsgs = 0;
    int composite = 0;
    int polling = 1;
    int pollingWrites = 0;  // how often SetPolling wrote the setting

    std::string GetPort() const override { return port; }
    int GetBPS() const override { return bps; }
    int GetDataBits() const override { return dataBits; }
    int GetStopBits() const override { return stopBits; }
    std::string GetParity() const override { return parity; }
    int GetShowMsgs() const override { return showMsgs; }
    int GetComposite() const override { return composite; }
    int GetPolling() const override { return polling; }
    void SetPolling(int value) override {
        polling = value;
        ++pollingWrites;
    }
    int GetReplyTimeout() const override { return ReplyTimeUnitMs(bps); }
};
