// Fuzz target of the protocol engine's intake: random and mutated device
// lines through KVComFile::MessageIn in every protocol letter, with records
// that wait for the keys that the lines answer, and ticks of the link state
// machine between them (engine_session.h: the engine, its header and checks).
//
// Input: the engine's header (engine_session.h), then the lines, separated
// by LF; a line that begins with the byte 0x01 is a tick
// (KVComFile::TickTimer and KVComFile::CheckOutMessages) instead.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/engine_session.h"

namespace {

void FeedLine(KVComFile& engine, std::string_view line) {
    if (!line.empty() && line[0] == '\x01') {
        engine.TickTimer();
        engine.CheckOutMessages();
        return;
    }
    std::string answeredCode;
    engine.MessageIn(std::string(line), answeredCode);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunEngineSession(data, size, [](KVComFile& engine, std::string_view input) {
        size_t start = 0;
        while (start <= input.size()) {
            const size_t end = input.find('\n', start);
            FeedLine(engine, input.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
            if (end == std::string_view::npos) break;
            start = end + 1;
        }
    });
    return 0;
}
