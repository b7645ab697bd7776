#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

// What the scanner and its helper program velm-scan say to each other: commands on the helper's standard
// input, answers on its standard output, both as frames.
//
// A frame is one kind byte, the length of its body as 4 bytes (least significant first), then the body.
// A body is a sequence of numbers (4 bytes, two's complement, least significant first) and texts (their
// length as a number, then their bytes), in the order the message lists them:
//
//   to the helper                           the helper answers
//   'l' list                                'D' devices: count, then name, vendor, model, type each
//                                           or 'S' status
//   'o' open: device name                   'S' status
//   'c' configure: colour (0/1), dots per   'S' status (the option that failed as its subject)
//       inch, count, then name and value
//       of each extra option
//   's' start the next frame                'P' parameters, then 'B' bytes (the image bytes as read)
//                                           until 'S' status of the read (end of file when the frame
//                                           is whole); or 'S' status of the start
//   'x' cancel                              'S' status
//   'k' close the device                    'S' status (the helper then waits for the next open)
//   'q' quit (so does the end of the input) nothing; the helper closes the device and ends
//
// As soon as it runs, before any command, the helper says whether SANE started with an 'S' status of
// the start-up. Statuses carry the SANE call that gave them and its status code as SANE gives it.
namespace scan {

enum class Message : std::uint8_t {
    List = 'l',
    Open = 'o',
    Configure = 'c',
    Start = 's',
    Cancel = 'x',
    CloseDevice = 'k',
    Quit = 'q',
    Status = 'S',
    Devices = 'D',
    Parameters = 'P',
    Bytes = 'B',
};

// The SANE call a status comes from.
enum class SaneCall : std::int32_t {
    Init = 1,
    GetDevices = 2,
    Open = 3,
    ControlOption = 4,
    Start = 5,
    GetParameters = 6,
    Read = 7,
    Cancel = 8,
    Close = 9,
};

// A body longer than this is refused: no answer of the helper needs more, and a damaged length must not
// make the reader wait for or hold gigabytes.
constexpr std::size_t kMaxFrameBody = 4u * 1024u * 1024u;
constexpr std::size_t kFrameHeaderBytes = 5;

struct Frame {
    Message kind = Message::Status;
    std::vector<std::uint8_t> body;
};

// Whether the byte is the kind of a message of either side.
bool IsMessageKind(std::uint8_t kind);

// The whole frame's bytes.
std::vector<std::uint8_t> EncodeFrame(Message kind, const std::vector<std::uint8_t>& body);

// Collects the bytes of a stream as they arrive and takes whole frames out of them.
class FrameReader {
public:
    enum class Result { Frame, NeedMore, Bad };

    void Feed(const std::uint8_t* bytes, std::size_t count);
    // The next whole frame; NeedMore until its last byte has come; Bad for a kind that is not a message
    // or a body over the limit (the stream is useless after that).
    Result Next(Frame& frame);
    // Whether bytes of a frame not yet whole are held: a stream ending now ended inside a frame.
    bool MidFrame() const { return m_start < m_bytes.size(); }

private:
    std::vector<std::uint8_t> m_bytes;
    std::size_t m_start = 0;
};

// Writes the numbers and texts of a body.
class BodyWriter {
public:
    BodyWriter& Number(std::int32_t value);
    BodyWriter& Text(const std::string& text);
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

// Reads them back; every read fails once the body holds too few bytes for it.
class BodyReader {
public:
    explicit BodyReader(const std::vector<std::uint8_t>& body) : m_body(body) {}
    bool Number(std::int32_t& value);
    bool Text(std::string& text);
    bool AtEnd() const { return m_at == m_body.size(); }

private:
    const std::vector<std::uint8_t>& m_body;
    std::size_t m_at = 0;
};

// The messages with a body, each written and read in one place.
struct StatusMessage {
    SaneCall call = SaneCall::Init;
    int status = 0;
    std::string subject; // the device or option the call was about, when it was about one
};

struct ParametersMessage {
    int format = 0;
    int lastFrame = 1;
    int bytesPerLine = 0;
    int pixelsPerLine = 0;
    int lines = 0;
    int depth = 8;
};

// A device as SANE lists it.
struct Device {
    std::string name; // what SANE opens it by
    std::string vendor;
    std::string model;
    std::string type;
};

struct ConfigureMessage {
    bool colour = true;
    int dotsPerInch = 0;
    std::vector<std::pair<std::string, std::string>> extraOptions;
};

std::vector<std::uint8_t> EncodeStatus(const StatusMessage& message);
std::vector<std::uint8_t> EncodeParameters(const ParametersMessage& message);
std::vector<std::uint8_t> EncodeDevices(const std::vector<Device>& devices);
std::vector<std::uint8_t> EncodeConfigure(const ConfigureMessage& message);
std::vector<std::uint8_t> EncodeOpen(const std::string& deviceName);

// False when the frame is of another kind or its body is not exactly the message.
bool DecodeStatus(const Frame& frame, StatusMessage& message);
bool DecodeParameters(const Frame& frame, ParametersMessage& message);
bool DecodeDevices(const Frame& frame, std::vector<Device>& devices);
bool DecodeConfigure(const Frame& frame, ConfigureMessage& message);
bool DecodeOpen(const Frame& frame, std::string& deviceName);

} // namespace scan
