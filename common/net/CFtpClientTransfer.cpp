// The data connections of CFtpClient: upload, download with resume, listing.
#include "common/net/CFtpClient.h"

#include "common/system/CFuncSystem.h"
#include "platform/sys/files/ReplacementFile.h"
#include "platform/text/Gbk.h"
#include "platform/ui/Messages.h"
#include "platform/ui/core/MessageBox.h"

#include <fcntl.h>
#include <netinet/in.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kBlockSize = 64 * 1024;
// A listing shown in a message box is cut here.
constexpr std::size_t kMaxListing = 1 << 20;
constexpr mode_t kNewFileMode = 0600;
constexpr const char* kPartialSuffix = ".part";

// Reads up to the block's size; the bytes read, 0 at the end, -1 on an error.
ssize_t ReadBlock(int fd, std::vector<char>& block) {
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// The partial file of a download, "<local file>.part": emptied when starting afresh, else the part of
// an earlier download or a new one. Never through a symbolic link, and only a regular file.
int OpenPartialFile(const std::string& path, bool startAfresh, bool& created) {
    constexpr int kFlags = O_RDWR | O_NOFOLLOW | O_CLOEXEC;
    created = false;
    int fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, kNewFileMode);
    if (fd >= 0) {
        created = true;
    } else if (errno == EEXIST) {
        fd = ::open(path.c_str(), kFlags | (startAfresh ? O_TRUNC : 0));
    }
    struct stat info {};
    if (fd >= 0 && (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Reads up to size bytes at the offset; the bytes read, 0 at the end, -1 on an error.
ssize_t ReadAt(int fd, char* data, std::size_t size, off_t offset) {
    for (;;) {
        const ssize_t got = ::pread(fd, data, size, offset);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Copies the regular file at from (not through a link) into a new file at to; false, leaving no file at
// to, when any step fails. Only the data is copied: the holes of a sparse file stay holes.
bool CopyIntoNewFile(const std::string& from, const std::string& to) {
    const int in = ::open(from.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0) {
        return false;
    }
    struct stat info {};
    const int out = ::fstat(in, &info) == 0 && S_ISREG(info.st_mode)
                        ? ::open(to.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kNewFileMode)
                        : -1;
    bool copied = out >= 0 && ::ftruncate(out, info.st_size) == 0;
    std::vector<char> block(kBlockSize);
    for (off_t offset = 0; copied && offset < info.st_size;) {
        // Where the file system cannot tell data from holes, all of the rest is data.
        off_t data = ::lseek(in, offset, SEEK_DATA);
        if (data < 0 && errno == ENXIO) {
            break;
        }
        data = data < 0 ? offset : data;
        off_t end = ::lseek(in, data, SEEK_HOLE);
        end = end < 0 ? info.st_size : end;
        copied = ::lseek(out, data, SEEK_SET) == data;
        for (offset = data; copied && offset < end;) {
            const auto want = static_cast<std::size_t>(std::min<off_t>(end - offset, static_cast<off_t>(block.size())));
            const ssize_t got = ReadAt(in, block.data(), want, offset);
            copied = got > 0 && sys::WriteAll(out, block.data(), static_cast<std::size_t>(got));
            offset += got > 0 ? got : 0;
        }
    }
    ::close(in);
    if (out >= 0) {
        copied = ::close(out) == 0 && copied;
        if (!copied) {
            ::unlink(to.c_str());
        }
    }
    return copied;
}

// The size of the regular file at the path (not through a link); -1 when there is none.
std::int64_t RegularFileSize(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<std::int64_t>(info.st_size) : -1;
}

} // namespace

int CFtpClient::EnterPassiveMode() {
    std::string text;
    return Exchange("PASV", "", "227", &text) ? ParsePasvPort(text) : 0;
}

bool CFtpClient::OpenDataConnection(TcpStream& data, int port) {
    sockaddr_storage address{};
    socklen_t length = 0;
    if (port <= 0 || !m_pControl || !m_pControl->PeerAddress(address, length)) {
        return false;
    }
    if (address.ss_family == AF_INET) {
        reinterpret_cast<sockaddr_in&>(address).sin_port = htons(static_cast<std::uint16_t>(port));
    } else if (address.ss_family == AF_INET6) {
        reinterpret_cast<sockaddr_in6&>(address).sin6_port = htons(static_cast<std::uint16_t>(port));
    } else {
        return false;
    }
    data.SetPump([this] {
        m_bWaiting = true;
        CFuncSystem::PumpMessages();
        m_bWaiting = false;
    });
    return data.Connect(reinterpret_cast<const sockaddr*>(&address), length, m_limits.connectMs);
}

void CFtpClient::PostProgress(int percent) const {
    if (m_hProgressWnd != nullptr) {
        ui::PostMessage(m_hProgressWnd, kProgressMessage, static_cast<ui::WPARAM>(percent), 0);
    }
}

bool CFtpClient::Upload(const std::string& localPath) {
    if (Refused()) {
        return false;
    }
    // Only a regular file has bytes to store: a folder would leave an empty file on the server, and a
    // pipe is opened without waiting for a writer, then refused.
    const int fd = ::open(localPath.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        return false;
    }
    struct FileCloser {
        int fd;
        ~FileCloser() { ::close(fd); }
    } closer{fd};
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    // The first block is read before the server is asked to store anything, so that a file that cannot
    // be read leaves nothing there.
    std::vector<char> block(kBlockSize);
    ssize_t got = ReadBlock(fd, block);
    if (got < 0) {
        return false;
    }
    const std::string name = FileNameOf(localPath);
    const int port = EnterPassiveMode();
    if (port == 0 || !SendCommand("STOR", name)) {
        return false;
    }
    TcpStream data;
    bool opened = false;
    bool whole = false;
    if (OpenDataConnection(data, port) && ReadReplyOf({"125", "150"})) {
        opened = true;
        while (got > 0 &&
               data.SendAll(std::string_view(block.data(), static_cast<std::size_t>(got)), m_limits.stallMs)) {
            got = ReadBlock(fd, block);
        }
        whole = got == 0;
    }
    if (whole) {
        data.ShutdownWrite();
        data.Close();
    } else {
        data.Abort();
    }
    const bool stored = ReadReply("226", nullptr);
    if (opened && !whole) {
        // What reached the server is no copy of the file.
        Exchange("DELE", name, "250");
    }
    return whole && stored;
}

bool CFtpClient::Download(const std::string& remoteName, const std::string& localPath, bool startAfresh) {
    if (Refused()) {
        return false;
    }
    const std::int64_t remoteSize = GetRemoteSize(remoteName);
    if (remoteSize <= 0) {
        return false;
    }
    // The bytes go into "<local file>.part", which takes the local file's place only when whole: a
    // transfer that fails leaves the old file as it was, and its part for the next download to resume.
    const std::string partial = localPath + kPartialSuffix;
    struct stat target {};
    if (::lstat(localPath.c_str(), &target) == 0 && !S_ISREG(target.st_mode) && !S_ISLNK(target.st_mode)) {
        return false; // a folder or a device is no place for the file
    }
    if (!startAfresh && RegularFileSize(partial) < 0) {
        const std::int64_t localSize = RegularFileSize(localPath);
        if (localSize >= remoteSize) {
            return true; // the local copy is whole already
        }
        // A local file cut short by an earlier download is resumed from a copy, so that it stays the
        // user's until the whole file replaces it.
        if (localSize > 0 && !CopyIntoNewFile(localPath, partial)) {
            return false;
        }
    }
    bool created = false;
    const int fd = OpenPartialFile(partial, startAfresh, created);
    if (fd < 0) {
        return false;
    }
    struct FileCloser {
        int fd;
        ~FileCloser() {
            if (fd >= 0) {
                ::close(fd);
            }
        }
    } closer{fd};
    std::int64_t start = 0;
    if (!created) {
        struct stat info {};
        start = ::fstat(fd, &info) == 0 ? info.st_size : 0;
    }
    // A part longer than the remote file belongs to another file.
    if (start > remoteSize) {
        start = 0;
    }
    bool whole = start == remoteSize;
    if (!whole) {
        const int port = EnterPassiveMode();
        if (port != 0) {
            if (start > 0 && !Exchange("REST", std::to_string(start), "350")) {
                start = 0;
            }
            if ((start > 0 || ::ftruncate(fd, 0) == 0) && ::lseek(fd, static_cast<off_t>(start), SEEK_SET) >= 0 &&
                SendCommand("RETR", remoteName)) {
                m_bTransferOpened = false;
                const bool received = ReceiveData(fd, port, remoteSize, start);
                // The server closes the transfer with its own word; a failure it reports fails the download.
                whole = m_bTransferOpened && ReadReply("2", nullptr) && received;
            }
        }
    }
    struct stat info {};
    const bool empty = ::fstat(fd, &info) == 0 && info.st_size == 0;
    const bool closed = ::close(std::exchange(closer.fd, -1)) == 0;
    if (whole && closed && std::rename(partial.c_str(), localPath.c_str()) == 0) {
        return true;
    }
    if (empty) {
        ::unlink(partial.c_str());
    }
    return false;
}

bool CFtpClient::ReceiveData(int localFile, int dataPort, std::int64_t expectedSize, std::int64_t startPosition) {
    if (Refused()) {
        return false;
    }
    TcpStream data;
    if (!OpenDataConnection(data, dataPort) || !ReadReplyOf({"125", "150"})) {
        return false;
    }
    m_bTransferOpened = true;
    std::vector<char> block(kBlockSize);
    std::int64_t position = startPosition;
    while (position < expectedSize) {
        const long got = data.Receive(block.data(), block.size(), m_limits.stallMs);
        if (got <= 0) {
            break;
        }
        // Bytes beyond the announced size are not written.
        const auto size = static_cast<std::size_t>(std::min<std::int64_t>(got, expectedSize - position));
        if (!sys::WriteAll(localFile, block.data(), size)) {
            break;
        }
        position += static_cast<std::int64_t>(size);
        PostProgress(static_cast<int>(position * 100 / expectedSize));
    }
    data.Close();
    return position >= expectedSize;
}

bool CFtpClient::ReceiveAll(TcpStream& data, std::string& text, std::size_t limit) {
    char block[4096];
    for (;;) {
        const long got = data.Receive(block, sizeof block, m_limits.stallMs);
        if (got < 0) {
            return false;
        }
        if (got == 0) {
            return true;
        }
        text.append(block, static_cast<std::size_t>(std::min<long>(got, static_cast<long>(limit - text.size()))));
        if (text.size() >= limit) {
            return true;
        }
    }
}

void CFtpClient::List(const std::string& directory) {
    if (Refused()) {
        return;
    }
    const int port = EnterPassiveMode();
    if (port == 0 || !SendCommand("LIST", directory)) {
        return;
    }
    TcpStream data;
    if (!OpenDataConnection(data, port) || !ReadReplyOf({"125", "150"})) {
        return;
    }
    std::string listing;
    ReceiveAll(data, listing, kMaxListing);
    data.Close();
    ui::MessageBox(text::GbkToUtf8Lossy(listing), CFuncSystem::GetAppName(), ui::MB_OK);
    ReadReply("226", nullptr);
}
