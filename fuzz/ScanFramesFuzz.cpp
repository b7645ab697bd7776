// The bytes the scanner's helper program sends, cut into reads wherever the input says: the reader never
// reads past what it holds, tells the same frames however the bytes are cut, and every message decoder
// takes any body without reading past it.
#include "platform/scan/protocol/ScanProtocol.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

struct Outcome {
    std::vector<scan::Frame> frames;
    scan::FrameReader::Result last = scan::FrameReader::Result::NeedMore;
};

Outcome Read(const std::uint8_t* data, std::size_t size, std::size_t cut) {
    scan::FrameReader reader;
    Outcome outcome;
    for (std::size_t at = 0; at < size && outcome.last != scan::FrameReader::Result::Bad; at += cut) {
        reader.Feed(data + at, std::min(cut, size - at));
        scan::Frame frame;
        while ((outcome.last = reader.Next(frame)) == scan::FrameReader::Result::Frame) {
            scan::StatusMessage status;
            scan::ParametersMessage parameters;
            std::vector<scan::Device> devices;
            scan::ConfigureMessage configure;
            std::string name;
            (void)scan::DecodeStatus(frame, status);
            (void)scan::DecodeParameters(frame, parameters);
            (void)scan::DecodeDevices(frame, devices);
            (void)scan::DecodeConfigure(frame, configure);
            (void)scan::DecodeOpen(frame, name);
            outcome.frames.push_back(frame);
        }
    }
    return outcome;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) {
        return 0;
    }
    const std::size_t cut = 1 + data[0] % 97;
    const Outcome whole = Read(data + 1, size - 1, size);
    const Outcome pieces = Read(data + 1, size - 1, cut);
    if (whole.last != pieces.last || whole.frames.size() != pieces.frames.size()) {
        std::abort();
    }
    for (std::size_t i = 0; i < whole.frames.size(); ++i) {
        if (whole.frames[i].kind != pieces.frames[i].kind || whole.frames[i].body != pieces.frames[i].body) {
            std::abort();
        }
    }
    return 0;
}
