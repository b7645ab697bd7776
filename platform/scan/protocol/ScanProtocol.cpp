/*
 * Puts messages into bytes and takes them out again, for both ends of the pipe. An encoder gathers
 * its fields in a BodyWriter and EncodeFrame sets the header before them; on the other side
 * FrameReader gathers stream bytes with Feed, Next cuts out a whole frame, and a decoder walks its
 * body with a BodyReader. Fields carry no tags, so each decoder must read in just the order its
 * encoder writes. The decoders check the kind first and refuse bytes left over at the end.
 */
#include "platform/scan/protocol/ScanProtocol.h"

namespace scan {

namespace {

// Shifting rather than copying memory keeps the byte order the same on every machine: 600 is 0x258
// and goes out as 58 02 00 00.
void PutNumber(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

std::uint32_t GetNumber(const std::uint8_t* bytes) {
    // Each byte is widened to unsigned before the shift; as a plain int, a top byte of 0x80 or
    // more would shift into the sign.
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

} // namespace

// A new message kind must be listed here too, or FrameReader::Next refuses its frames as Bad.
bool IsMessageKind(std::uint8_t kind) {
    switch (static_cast<Message>(kind)) {
    case Message::List:
    case Message::Open:
    case Message::Configure:
    case Message::Start:
    case Message::Cancel:
    case Message::CloseDevice:
    case Message::Quit:
    case Message::Status:
    case Message::Devices:
    case Message::Parameters:
    case Message::Bytes:
        return true;
    }
    return false;
}

std::vector<std::uint8_t> EncodeFrame(Message kind, const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> bytes;
    bytes.reserve(kFrameHeaderBytes + body.size());
    bytes.push_back(static_cast<std::uint8_t>(kind));
    // The length is not held against kMaxFrameBody here, so callers keep to it; the reader refuses
    // a longer body.
    PutNumber(bytes, static_cast<std::uint32_t>(body.size()));
    bytes.insert(bytes.end(), body.begin(), body.end());
    return bytes;
}

void FrameReader::Feed(const std::uint8_t* bytes, std::size_t count) {
    // What was taken already goes once it is most of what is held, so the buffer stays about a frame long.
    if (m_start > 0 && m_start >= m_bytes.size() / 2) {
        // With 100 of 150 bytes taken, 50 move to the front; with 10 taken nothing moves. So a
        // move costs about as much as was dropped at most, however small the pieces that arrive.
        m_bytes.erase(m_bytes.begin(), m_bytes.begin() + static_cast<std::ptrdiff_t>(m_start));
        m_start = 0;
    }
    m_bytes.insert(m_bytes.end(), bytes, bytes + count);
}

FrameReader::Result FrameReader::Next(Frame& frame) {
    const std::size_t held = m_bytes.size() - m_start;
    if (held == 0) {
        return Result::NeedMore;
    }
    const std::uint8_t* at = m_bytes.data() + m_start;
    // The kind is judged from the first byte, without waiting for the rest of the header. Neither
    // Bad nor NeedMore moves m_start, so after Bad each further call gives Bad again.
    if (!IsMessageKind(at[0])) {
        return Result::Bad;
    }
    if (held < kFrameHeaderBytes) {
        return Result::NeedMore;
    }
    const std::size_t length = GetNumber(at + 1);
    // Checked before the wait for the body, so that a damaged length ends the stream instead of
    // asking for more bytes.
    if (length > kMaxFrameBody) {
        return Result::Bad;
    }
    if (held < kFrameHeaderBytes + length) {
        return Result::NeedMore;
    }
    frame.kind = static_cast<Message>(at[0]);
    frame.body.assign(at + kFrameHeaderBytes, at + kFrameHeaderBytes + length);
    // The frame has its own copy of the body by now, so a later Feed may move or drop these bytes.
    // A close command, with its empty body, moves the start by 5.
    m_start += kFrameHeaderBytes + length;
    return Result::Frame;
}

BodyWriter& BodyWriter::Number(std::int32_t value) {
    PutNumber(m_bytes, static_cast<std::uint32_t>(value));
    return *this;
}

BodyWriter& BodyWriter::Text(const std::string& text) {
    Number(static_cast<std::int32_t>(text.size()));
    m_bytes.insert(m_bytes.end(), text.begin(), text.end());
    return *this;
}

bool BodyReader::Number(std::int32_t& value) {
    // The position never passes the end of the body, so this subtraction cannot wrap around.
    if (m_body.size() - m_at < 4) {
        return false;
    }
    value = static_cast<std::int32_t>(GetNumber(m_body.data() + m_at));
    m_at += 4;
    return true;
}

bool BodyReader::Text(std::string& text) {
    std::int32_t length = 0;
    // A negative length is refused before the cast would make it huge. A failure here may leave
    // the position behind the length already read, so the decoders give up at the first failed
    // read.
    if (!Number(length) || length < 0 || static_cast<std::size_t>(length) > m_body.size() - m_at) {
        return false;
    }
    text.assign(reinterpret_cast<const char*>(m_body.data() + m_at), static_cast<std::size_t>(length));
    m_at += static_cast<std::size_t>(length);
    return true;
}

std::vector<std::uint8_t> EncodeStatus(const StatusMessage& message) {
    BodyWriter body;
    body.Number(static_cast<std::int32_t>(message.call)).Number(message.status).Text(message.subject);
    return EncodeFrame(Message::Status, body.Bytes());
}

std::vector<std::uint8_t> EncodeParameters(const ParametersMessage& message) {
    BodyWriter body;
    body.Number(message.format)
        .Number(message.lastFrame)
        .Number(message.bytesPerLine)
        .Number(message.pixelsPerLine)
        .Number(message.lines)
        .Number(message.depth);
    return EncodeFrame(Message::Parameters, body.Bytes());
}

std::vector<std::uint8_t> EncodeDevices(const std::vector<Device>& devices) {
    BodyWriter body;
    body.Number(static_cast<std::int32_t>(devices.size()));
    for (const Device& device : devices) {
        body.Text(device.name).Text(device.vendor).Text(device.model).Text(device.type);
    }
    return EncodeFrame(Message::Devices, body.Bytes());
}

std::vector<std::uint8_t> EncodeConfigure(const ConfigureMessage& message) {
    BodyWriter body;
    body.Number(message.colour ? 1 : 0)
        .Number(message.dotsPerInch)
        .Number(static_cast<std::int32_t>(message.extraOptions.size()));
    for (const auto& [name, value] : message.extraOptions) {
        body.Text(name).Text(value);
    }
    return EncodeFrame(Message::Configure, body.Bytes());
}

std::vector<std::uint8_t> EncodeOpen(const std::string& deviceName) {
    // The temporary writer lives until the whole expression ends, by which time EncodeFrame has
    // copied its bytes.
    return EncodeFrame(Message::Open, BodyWriter().Text(deviceName).Bytes());
}

// On false the status and subject may already be overwritten, so the message counts only on true.
bool DecodeStatus(const Frame& frame, StatusMessage& message) {
    BodyReader body(frame.body);
    std::int32_t call = 0;
    if (frame.kind != Message::Status || !body.Number(call) || !body.Number(message.status) ||
        !body.Text(message.subject) || !body.AtEnd()) {
        return false;
    }
    message.call = static_cast<SaneCall>(call);
    return true;
}

bool DecodeParameters(const Frame& frame, ParametersMessage& message) {
    BodyReader body(frame.body);
    return frame.kind == Message::Parameters && body.Number(message.format) && body.Number(message.lastFrame) &&
           body.Number(message.bytesPerLine) && body.Number(message.pixelsPerLine) && body.Number(message.lines) &&
           body.Number(message.depth) && body.AtEnd();
}

bool DecodeDevices(const Frame& frame, std::vector<Device>& devices) {
    devices.clear();
    BodyReader body(frame.body);
    int count = 0;
    if (frame.kind != Message::Devices || !body.Number(count) || count < 0) {
        return false;
    }
    // The count is not used to reserve memory: one larger than the body can hold simply fails at
    // the first missing text. A count of 0 gives an empty list and true.
    for (int i = 0; i < count; ++i) {
        Device device;
        if (!body.Text(device.name) || !body.Text(device.vendor) || !body.Text(device.model) ||
            !body.Text(device.type)) {
            devices.clear();
            return false;
        }
        devices.push_back(std::move(device));
    }
    // A failed decode leaves the list empty, never half filled.
    if (!body.AtEnd()) {
        devices.clear();
        return false;
    }
    return true;
}

bool DecodeConfigure(const Frame& frame, ConfigureMessage& message) {
    // Starting afresh keeps extra options of an earlier decode out, since the loop below appends.
    // On false the message may hold the part read so far.
    message = ConfigureMessage{};
    BodyReader body(frame.body);
    int colour = 0;
    int count = 0;
    if (frame.kind != Message::Configure || !body.Number(colour) || !body.Number(message.dotsPerInch) ||
        !body.Number(count) || count < 0) {
        return false;
    }
    message.colour = colour != 0;
    for (int i = 0; i < count; ++i) {
        std::string name;
        std::string value;
        if (!body.Text(name) || !body.Text(value)) {
            return false;
        }
        // The order of the pairs is kept, and ConfigureDevice applies them in that order.
        message.extraOptions.emplace_back(std::move(name), std::move(value));
    }
    return body.AtEnd();
}

bool DecodeOpen(const Frame& frame, std::string& deviceName) {
    BodyReader body(frame.body);
    // The checks run from left to right, so a frame of another kind leaves the name untouched.
    return frame.kind == Message::Open && body.Text(deviceName) && body.AtEnd();
}

} // namespace scan
