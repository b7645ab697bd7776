/*
 * Runs the control connection of an FTP session. Commands go out through SendCommand, and Exchange
 * pairs one with the reply code that counts as success; most file and folder operations are a
 * single Exchange. Received bytes gather in m_replies, from which ReadOneReply takes one reply at
 * a time, so each command's reply must be read before the next is sent. Connect comes first, then
 * Login. While a wait pumps events, m_bWaiting makes operations called from those events fail at
 * once.
 */
#include "common/net/CFtpClient.h"

#include "common/db/CAdoDatabase.h"
#include "common/system/CFuncSystem.h"
#include "common/text/CFuncString.h"
#include "common/text/Identifiers.h"
#include "platform/text/Gbk.h"

#include <netinet/in.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

// A command line is formatted into 1024 characters; a longer one is refused rather than cut.
constexpr std::size_t kMaxCommandLine = 1024;
constexpr std::size_t kReceiveBlock = 1024;

// The length 3 is given because a view built from the bare literal would end at the NUL and never
// search for it.
bool HoldsLineBreakOrNul(std::string_view text) {
    return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

CFtpClient::CFtpClient() = default;

CFtpClient::~CFtpClient() {
    CloseCache();
    if (m_pControl) {
        m_pControl->Close();
    }
}

bool CFtpClient::Connect(const std::string& host, int port) {
    if (Refused()) {
        return false;
    }
    m_bConnected = false;
    // Bytes left from an earlier connection would otherwise be read as this server's greeting.
    m_replies.Clear();
    m_pControl = std::make_unique<TcpStream>();
    // The pump lets the caller's events run during a wait. An event handler may call this client
    // again, so the flag is raised around the pumping and Refused() turns such calls away before
    // they disturb the exchange in progress.
    m_pControl->SetPump([this] {
        m_bWaiting = true;
        CFuncSystem::PumpMessages();
        m_bWaiting = false;
    });
    m_strHost = host;
    m_nPort = port;
    if (!m_pControl->Connect(host, port, m_limits.connectMs)) {
        m_pControl.reset();
        return false;
    }
    m_bConnected = ReadReply("220", nullptr);
    return m_bConnected;
}

bool CFtpClient::Disconnect() {
    if (Refused()) {
        return true;
    }
    if (m_pControl) {
        m_pControl->Close();
        m_pControl.reset();
    }
    m_replies.Clear();
    m_bConnected = false;
    return true;
}

bool CFtpClient::Login(const std::string& user, const std::string& password) {
    if (Refused()) {
        return false;
    }
    m_strUser = user;
    m_strPassword = password;
    FtpReply reply;
    // The reply is read without an expected code because two answers let the login go on: 230,
    // already logged in, and 331, password wanted.
    if (!SendCommand("USER", user) || !ReadOneReply(reply)) {
        return false;
    }
    // A server that needs no password for the user has logged it in already.
    if (reply.code != "230" && (reply.code != "331" || !Exchange("PASS", password, "230"))) {
        return false;
    }
    // Binary type keeps the server from converting line ends in transferred files, so the login
    // counts only once this is accepted.
    return Exchange("TYPE", "I", "200");
}

bool CFtpClient::SendCommand(std::string_view command, std::string_view argument) {
    if (Refused() || !m_pControl || !m_pControl->IsOpen() || command.empty() || HoldsLineBreakOrNul(command) ||
        HoldsLineBreakOrNul(argument)) {
        return false;
    }
    const std::optional<std::string> wireArgument = text::Utf8ToGbk(argument);
    if (!wireArgument) {
        return false;
    }
    std::string line(command);
    if (!wireArgument->empty()) {
        line.append(" ").append(*wireArgument);
    }
    line.append("\r\n");
    // The limit is checked on the finished GBK line, line break included: "CWD", a space and CR LF
    // take 6 bytes, which leaves 1018 for the folder name.
    if (line.size() > kMaxCommandLine) {
        return false;
    }
    return m_pControl->SendAll(line, m_limits.replyMs);
}

bool CFtpClient::ReadOneReply(FtpReply& reply) {
    if (!m_pControl || !m_pControl->IsOpen()) {
        return false;
    }
    using Clock = std::chrono::steady_clock;
    // One deadline covers the whole reply, so a server sending a few bytes at a time cannot
    // stretch the wait beyond replyMs.
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(m_limits.replyMs);
    char buffer[kReceiveBlock];
    for (;;) {
        // The reader is asked before the socket, since an earlier receive may already have brought
        // in this reply along with the previous one.
        switch (m_replies.Take(reply)) {
        case FtpReplyReader::Result::Complete:
            return true;
        case FtpReplyReader::Result::Malformed:
            return false;
        case FtpReplyReader::Result::NeedMore:
            break;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0) {
            return false;
        }
        const long got = m_pControl->Receive(buffer, sizeof buffer, static_cast<int>(left));
        if (got <= 0) {
            return false;
        }
        m_replies.Feed(std::string_view(buffer, static_cast<std::size_t>(got)));
    }
}

bool CFtpClient::ReadReply(std::string_view expectedCode, std::string* replyText) {
    if (Refused()) {
        return false;
    }
    FtpReply reply;
    // The expected code is compared as a prefix: "25" would accept both 250 and 257. An empty one
    // would match every reply and is therefore refused.
    if (expectedCode.empty() || !ReadOneReply(reply) || reply.code.compare(0, expectedCode.size(), expectedCode) != 0) {
        return false;
    }
    if (replyText != nullptr) {
        *replyText = text::GbkToUtf8Lossy(reply.firstLine);
    }
    return true;
}

// Unlike ReadReply, this compares whole codes, and a reply matching none of them has still been
// consumed.
bool CFtpClient::ReadReplyOf(std::initializer_list<std::string_view> codes) {
    FtpReply reply;
    return ReadOneReply(reply) && std::find(codes.begin(), codes.end(), reply.code) != codes.end();
}

bool CFtpClient::Exchange(std::string_view command, std::string_view argument, std::string_view expectedCode,
                          std::string* replyText) {
    return SendCommand(command, argument) && ReadReply(expectedCode, replyText);
}

int CFtpClient::ParsePasvPort(std::string_view replyText) {
    const std::size_t open = replyText.find('(');
    if (open == std::string_view::npos) {
        return 0;
    }
    std::vector<std::string> parts;
    CFuncString::SplitString(replyText.substr(open + 1), ',', parts);
    if (parts.size() < 6) {
        return 0;
    }
    // The last two numbers are the high and low byte of the port: "(127,0,0,1,19,137)" gives 19 *
    // 256 + 137 = 5001. The mask keeps the result within 16 bits.
    const auto high = static_cast<unsigned>(ParseIntText(parts[4]));
    const auto low = static_cast<unsigned>(ParseIntText(parts[5]));
    return static_cast<int>((high * 256u + (low & 0xFFu)) & 0xFFFFu);
}

std::string CFtpClient::DirectoryOfReply(std::string_view replyText) {
    const std::size_t first = replyText.find('"');
    if (first == std::string_view::npos) {
        return {};
    }
    const std::size_t second = replyText.find('"', first + 1);
    if (second == std::string_view::npos) {
        return {};
    }
    return std::string(replyText.substr(first + 1, second - first - 1));
}

bool CFtpClient::GetCurrentDir(std::string& directory) {
    directory.clear();
    std::string text;
    if (!Exchange("PWD", "", "257", &text)) {
        return false;
    }
    // A 257 reply without a quoted part still returns true, with the directory left empty.
    directory = DirectoryOfReply(text);
    return true;
}

bool CFtpClient::ChangeDir(const std::string& directory) {
    return Exchange("CWD", directory, "250");
}

bool CFtpClient::MakeDir(const std::string& directory) {
    return Exchange("MKD", directory, "257");
}

bool CFtpClient::RemoveDir(const std::string& directory) {
    return Exchange("RMD", directory, "250");
}

bool CFtpClient::DeleteRemoteFile(const std::string& name) {
    return Exchange("DELE", name, "250");
}

bool CFtpClient::Rename(const std::string& oldName, const std::string& newName) {
    // Both names are checked before the first is sent, so a refused new name leaves nothing pending.
    if (HoldsLineBreakOrNul(newName) || !text::Utf8ToGbk(newName)) {
        return false;
    }
    // RNTO is valid only directly after an accepted RNFR, so the second command is sent only on
    // 350.
    return Exchange("RNFR", oldName, "350") && Exchange("RNTO", newName, "250");
}

std::int64_t CFtpClient::GetRemoteSize(const std::string& name) {
    std::string text;
    if (!Exchange("SIZE", name, "213", &text)) {
        return 0;
    }
    std::size_t at = text.find_first_not_of(' ');
    std::int64_t size = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        // Tested before multiplying, so that size * 10 + 9 still fits; a longer number yields 0,
        // like any other failure.
        if (size > (INT64_MAX - 9) / 10) {
            return 0;
        }
        size = size * 10 + (text[at] - '0');
    }
    return size;
}

bool CFtpClient::SupportsResume() {
    return Exchange("REST", "100", "350");
}

// A path ending in a separator gives an empty name: "pics/a.jpg" gives "a.jpg", "pics/" gives "".
std::string CFtpClient::FileNameOf(std::string_view path) {
    const std::size_t slash = path.find_last_of("/\\");
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

std::string FtpUrlPath(std::string_view url, int firstPart) {
    std::string lower(url);
    // Only ASCII letters are lowered, which leaves the bytes of UTF-8 characters intact.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    constexpr std::string_view kScheme = "ftp://";
    for (std::size_t at = lower.find(kScheme); at != std::string::npos; at = lower.find(kScheme, at)) {
        lower.erase(at, kScheme.size());
    }
    std::vector<std::string> parts;
    CFuncString::SplitString(lower, '/', parts);
    const auto first = static_cast<std::size_t>(std::max(firstPart, 0));
    std::string path;
    for (std::size_t i = first; i < parts.size(); ++i) {
        if (i > first) {
            path += '/';
        }
        path += parts[i];
    }
    return path;
}
