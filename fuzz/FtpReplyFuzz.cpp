// Feeds arbitrary bytes, as an FTP server might send them on the control connection, to the reply
// reader in pieces whose size the first byte picks, and every reply it cuts to the readers of reply
// texts. Each reply has a three-digit code and whole lines.
#include "common/net/CFtpClient.h"
#include "common/net/FtpReplyReader.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) {
        return 0;
    }
    const std::size_t piece = data[0] % 64 + 1;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    FtpReplyReader reader;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        reader.Feed(bytes.substr(at, piece));
        for (;;) {
            FtpReply reply;
            const FtpReplyReader::Result result = reader.Take(reply);
            if (result != FtpReplyReader::Result::Complete) {
                break;
            }
            if (reply.code.size() != 3 || reply.whole.empty() || reply.whole.back() != '\n' ||
                reply.whole.compare(0, 3, reply.code) != 0) {
                __builtin_trap();
            }
            const int port = CFtpClient::ParsePasvPort(reply.firstLine);
            if (port < 0 || port > 0xFFFF) {
                __builtin_trap();
            }
            CFtpClient::DirectoryOfReply(reply.firstLine);
        }
    }
    FtpUrlPath(bytes, data[0] % 4);
    CFtpClient::FileNameOf(bytes);
    return 0;
}
