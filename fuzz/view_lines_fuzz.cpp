// Fuzz target of the main view's received bytes: the bytes of a device, as
// the serial reader hands them to CKVHeronView::OnRxChar, through the view's
// ReceivedLineAssembler into KVComFile::MessageIn, on an engine set up from
// the input's header (engine_session.h). Besides crashes, hangs and
// sanitizer reports, the target aborts when a line handed on is not the
// bytes up to its LF without the zero bytes, cut to kMaxLineLength
// characters, less the CR of a CR LF ending.
//
// Input: the engine's header (engine_session.h), then the received bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "conf/view/view_lines.h"
#include "fuzz/engine_session.h"

namespace {

// The line that the bytes up to an LF must give.
std::string ExpectedLine(std::string_view bytes) {
    std::string line;
    for (char c : bytes)
        if (c != '\0' && line.size() < ReceivedLineAssembler::kMaxLineLength) line.push_back(c);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return line;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::RunEngineSession(data, size, [](KVComFile& engine, std::string_view bytes) {
        ReceivedLineAssembler assembler;
        size_t lineStart = 0;
        for (size_t i = 0; i < bytes.size(); ++i) {
            // CKVHeronView::OnRxChar
            std::optional<std::string> line = assembler.Add(bytes[i]);
            if (bytes[i] != '\n') {
                if (line) std::abort();  // only an LF ends a line
                continue;
            }
            if (!line || *line != ExpectedLine(bytes.substr(lineStart, i - lineStart))) {
                std::fprintf(stderr, "The line ending at byte %zu is not what its bytes give.\n", i);
                std::abort();
            }
            lineStart = i + 1;
            std::string answered;
            engine.MessageIn(*line, answered);
        }
    });
    return 0;
}
