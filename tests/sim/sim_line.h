// Drives a SimDevice on a time line of its own: writes requests, runs the
// device to a later time and collects the lines it sent with the time their
// last byte arrived.
#pragma once

#include <string>
#include <vector>

#include "sim/device.h"

struct SimReceived {
    int64_t atMs;
    std::string text;  // without CR LF
};

class SimLine {
public:
    // The built-in command table and the given mode.
    static SimConfig BuiltInConfig(char mode) {
        SimConfig c;
        c.dictionaryPath.clear();
        c.mode = mode;
        return c;
    }

    SimLine() : SimLine(BuiltInConfig('P')) {}
    explicit SimLine(SimConfig config) : device(config, 0) {}

    void Write(const std::string& text) { device.OnHostBytes(text, now); }

    // Runs ms further and returns the complete lines that arrived meanwhile.
    std::vector<SimReceived> Run(int64_t ms) {
        int64_t end = now + ms;
        std::vector<SimReceived> lines;
        for (;;) {
            int64_t wake = device.NextWakeMs();
            bool last = wake < 0 || wake > end;
            now = last ? end : std::max(now, wake);
            Collect(device.Poll(now), lines);
            if (last) return lines;
        }
    }

    // Writes a request and returns the lines of the next second.
    std::vector<std::string> Ask(const std::string& request, int64_t ms = 1000) {
        Write(request);
        std::vector<std::string> texts;
        for (const SimReceived& r : Run(ms)) texts.push_back(r.text);
        return texts;
    }

    // The only line of the answer, or "" when none or several came.
    std::string AskOne(const std::string& request, int64_t ms = 1000) {
        auto lines = Ask(request, ms);
        return lines.size() == 1 ? lines[0] : std::string();
    }

    SimDevice device;
    int64_t now = 0;
    std::string partial;  // bytes after the last line end

private:
    void Collect(const std::string& bytes, std::vector<SimReceived>& lines) {
        for (char c : bytes) {
            partial += c;
            if (partial.size() >= 2 && partial.compare(partial.size() - 2, 2, "\r\n") == 0) {
                lines.push_back({now, partial.substr(0, partial.size() - 2)});
                partial.clear();
            }
        }
    }
};
