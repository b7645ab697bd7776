/*
 * Carries out a remote recordset read as one blocking round on a private socket. DoOpenRecordset
 * hands a message to Exchange, which encodes it, connects if no valid socket is held, and gives
 * Send and Receive one common deadline. Both wait through WaitReady, which also notices an
 * interrupt. Every failure past the encoding goes through Fail, which drops socket and parser
 * together, so the next read begins on a fresh stream.
 */
#include "net/channel/ReaderChannel.h"

#include "net/channel/CDataChannel.h"
#include "net/wire/Frame.h"
#include "platform/ado/Recordset.h"

#include <algorithm>
#include <cstdint>

namespace channel {

namespace {

constexpr std::size_t kReadChunk = 64 * 1024;
constexpr const char* kSuccess = "1";
constexpr const char* kImageUnreadable = "错误原因:记录集数据无法读取";
// A read given up because its reader is closing (the program ends).
constexpr const char* kInterrupted = "读取已中止";

} // namespace

ReaderChannel::ReaderChannel(Address address, std::chrono::milliseconds replyTimeout, std::size_t maxReply)
    : m_address(std::move(address)), m_replyTimeout(replyTimeout), m_maxReply(maxReply) {}

bool ReaderChannel::DoOpenRecordset(std::string strSql, ado::RecordsetPtr pRecordset) {
    m_strError.clear();
    wire::Message reply;
    if (!Exchange(wire::Message{wire::kOpenRecordset, std::move(strSql), {}}, reply)) {
        return false;
    }
    // A refusal by the service is a complete exchange: its text becomes the error, and the
    // connection stays open for the next read.
    if (reply.argument != kSuccess) {
        m_strError = reply.argument;
        return false;
    }
    if (!pRecordset || reply.binary.empty() || !pRecordset->Load(reply.binary)) {
        m_strError = kImageUnreadable;
        return false;
    }
    return true;
}

bool ReaderChannel::Exchange(const wire::Message& request, wire::Message& reply) {
    std::string unsendable;
    // Encoding comes before the socket is touched, so a request that cannot be encoded fails
    // without costing the connection.
    const std::optional<wire::Bytes> frame = wire::EncodeMessage(request, unsendable);
    if (!frame) {
        m_strError = unsendable;
        return false;
    }
    if (m_interrupted.load()) {
        return Fail(kInterrupted);
    }
    // A new socket gets a new parser, so no half-read frame of an earlier connection is left in
    // it. A missing address function or an empty ip gives an invalid socket and ends as a failed
    // send.
    if (!m_socket.IsValid()) {
        const auto [ip, port] = m_address ? m_address() : std::pair<std::string, int>{};
        m_socket = ip.empty() ? net::Socket() : net::ConnectTcp(ip, port, CDataChannel::kConnectTimeout);
        if (!m_socket.IsValid()) {
            return Fail(wire::kSendFailed);
        }
        m_parser = std::make_unique<wire::FrameParser>(m_maxReply);
    }
    // The deadline is set after connecting, which has its own time-out, and covers sending and
    // receiving together. A reply carries its request's command plus one: 8 would answer 7.
    const auto deadline = std::chrono::steady_clock::now() + m_replyTimeout;
    return Send(*frame, deadline) && Receive(request.command + 1, reply, deadline);
}

bool ReaderChannel::Send(const wire::Bytes& frame, std::chrono::steady_clock::time_point deadline) {
    std::size_t sent = 0;
    while (sent < frame.size()) {
        if (!WaitReady(false, deadline)) {
            return Fail(m_interrupted.load() ? kInterrupted : wire::kSendFailed);
        }
        const long n = net::WriteSome(m_socket.Fd(), frame.data() + sent, frame.size() - sent);
        if (n == net::kIoError) {
            return Fail(wire::kSendFailed);
        }
        // A partial write moves the offset on: of 100,000 bytes with 60,000 taken, the next pass
        // offers the last 40,000. A result that is neither progress nor an error adds nothing and
        // leads back to the wait.
        sent += n > 0 ? static_cast<std::size_t>(n) : 0;
    }
    return true;
}

bool ReaderChannel::Receive(int expected, wire::Message& reply, std::chrono::steady_clock::time_point deadline) {
    std::uint8_t buffer[kReadChunk];
    for (;;) {
        // Frames already parsed are used up before the socket is waited for, as one read may bring
        // several.
        while (std::optional<wire::FrameParser::Event> event = m_parser->Next()) {
            using Kind = wire::FrameParser::Event::Kind;
            if (event->kind == Kind::BadMagic || event->kind == Kind::Oversized) {
                return Fail(wire::kConnectionLost);
            }
            if (wire::CommandOf(event->text) != expected) {
                continue; // nothing else is asked on this connection
            }
            // Judged after the command, so a damaged frame that answers something else is skipped
            // and does not end the read.
            if (event->kind == Kind::BadCrc) {
                return Fail(wire::kCrcStatus);
            }
            if (wire::DecodeMessage(event->text, std::move(event->binary), reply) != wire::DecodeResult::Ok) {
                return Fail(wire::kNotGbkReply);
            }
            // The service had no room for this connection and says which cap it met; it closes it.
            if (reply.argument.rfind(wire::kOverConnectionCap, 0) == 0) {
                return Fail(reply.argument.c_str());
            }
            return true;
        }
        if (!WaitReady(true, deadline)) {
            return Fail(m_interrupted.load() ? kInterrupted : wire::kTimedOut);
        }
        const long n = net::ReadSome(m_socket.Fd(), buffer, sizeof buffer);
        // Tested ahead of the check below, so that a wake-up with nothing to read returns to
        // waiting and is not taken for a lost connection.
        if (n == net::kWouldBlock) {
            continue;
        }
        if (n <= 0) {
            return Fail(wire::kConnectionLost);
        }
        m_parser->Feed(buffer, static_cast<std::size_t>(n));
    }
}

bool ReaderChannel::WaitReady(bool readable, std::chrono::steady_clock::time_point deadline) {
    for (;;) {
        if (m_interrupted.load()) {
            return false;
        }
        const auto left = deadline - std::chrono::steady_clock::now();
        if (left <= std::chrono::steady_clock::duration::zero()) {
            return false;
        }
        // Rounded up, because 0.4 ms cut down to 0 would make the loop spin until the deadline.
        // With 500 ms left the slice is 20 ms.
        const auto slice = std::min(std::chrono::ceil<std::chrono::milliseconds>(left), kInterruptSlice);
        if (readable ? net::WaitReadable(m_socket.Fd(), slice) : net::WaitWritable(m_socket.Fd(), slice)) {
            return true;
        }
    }
}

// Returns false so that callers can pass it straight on.
bool ReaderChannel::Fail(const char* reason) {
    m_strError = reason;
    m_socket.Close();
    m_parser.reset();
    return false;
}

} // namespace channel
