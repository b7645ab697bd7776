#include "platform/sys/files/PendingOutput.h"

#include "platform/sys/files/PrivateFolder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <new>
#include <random>
#include <system_error>
#include <vector>

namespace sys {
namespace {

// A record is made under the first suffix and renamed once it is held, so that no sweep ever finds a
// record under its final name that nobody holds yet.
constexpr std::string_view kNewSuffix = ".new";
constexpr std::string_view kRecordSuffix = ".rec";
constexpr int kAttempts = 8;
constexpr std::size_t kNameLetters = 6;
// How long a record is kept whose file's folder cannot be reached.
constexpr std::chrono::hours kUnreachableKept{24 * 30};
// A record holds a path and two numbers.
constexpr std::size_t kLargestRecord = 16384;
// Records kept held for the next writes once their file is in place.
constexpr std::size_t kIdleRecordsKept = 4;

bool EndsWith(std::string_view text, std::string_view end) {
    return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

std::string RandomLetters(std::size_t count) {
    static constexpr char kLetters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::random_device device;
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        text += kLetters[device() % (sizeof kLetters - 1)];
    }
    return text;
}

bool WriteAllAt(int fd, const std::string& bytes, off_t offset) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t written = ::pwrite(fd, bytes.data() + done, bytes.size() - done, offset + done);
        if (written < 0 && errno == EINTR) {
            continue;
        }
        if (written <= 0) {
            return false;
        }
        done += static_cast<std::size_t>(written);
    }
    return true;
}

std::string ReadRecord(int fd) {
    std::vector<char> bytes(kLargestRecord);
    std::size_t have = 0;
    while (have < bytes.size()) {
        const ssize_t got = ::pread(fd, bytes.data() + have, bytes.size() - have, static_cast<off_t>(have));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        have += static_cast<std::size_t>(got);
    }
    return std::string(bytes.data(), have);
}

// What a sweep found of a recorded file.
enum class Leftover {
    Removed,    // the partial file is gone now
    Settled,    // nothing of ours is left there: the file is in place, gone, or the name stands for another
    Unreachable // its folder cannot be reached now (a stick that is not plugged in): ask again at a later start
};

// The record: the file's path and a zero, then "<device> <inode>\n" once the file is made.
Leftover RemoveRecordedFile(const std::string& record) {
    const std::size_t end = record.find('\0');
    if (end == std::string::npos || end == 0) {
        return Leftover::Settled;
    }
    const std::string path = record.substr(0, end);
    unsigned long long device = 0;
    unsigned long long inode = 0;
    // A record used again ends its identity with a zero: what lies after it is an earlier file's.
    const std::string identity = record.substr(end + 1, record.find('\0', end + 1) - (end + 1));
    const bool identified = std::sscanf(identity.c_str(), "%llu %llu\n", &device, &inode) == 2 && !identity.empty() &&
                            identity.back() == '\n';
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0) {
        if (errno != ENOENT) {
            return Leftover::Unreachable;
        }
        // The file is gone only when its folder is there, on the file system the file was written to; a
        // folder of another file system in its place is an empty mount point.
        struct stat folder {};
        const std::string parent = std::filesystem::path(path).parent_path().string();
        const bool there =
            ::stat(parent.c_str(), &folder) == 0 && S_ISDIR(folder.st_mode) && (!identified || folder.st_dev == device);
        return there ? Leftover::Settled : Leftover::Unreachable;
    }
    if (!S_ISREG(info.st_mode)) {
        return Leftover::Settled;
    }
    const bool same = identified ? info.st_dev == device && info.st_ino == inode
                                 // Killed between making the file and naming it: only an empty file of ours.
                                 : info.st_uid == ::getuid() && info.st_size == 0;
    return same && ::unlink(path.c_str()) == 0 ? Leftover::Removed : Leftover::Settled;
}

// Whether a record that could not be settled has waited long enough: its file's folder has not been seen
// for a month, and the record would otherwise stay for good.
bool OutlivedItsFile(const struct stat& record) {
    const auto written = std::chrono::system_clock::from_time_t(record.st_mtime);
    return std::chrono::system_clock::now() - written > kUnreachableKept;
}

// Making a record and removing it costs the file system an inode each time, and on a busy disk each waits for
// the journal for milliseconds: more than the rest of a small file's write. So a record whose file is in place
// is kept, held and naming no file, for the next write of the process. A later start removes an unheld one
// like any record that names nothing; a normal end removes them at once.
class IdleRecords {
public:
    static IdleRecords& Instance() {
        // Never destroyed (writes may still end during the program's end), and not on the heap: in a library
        // that is unloaded, the only pointer to a heap object would go with it. What it holds on the heap is
        // freed when the records are let go: at the program's end, or when such a library is unloaded.
        alignas(IdleRecords) static unsigned char storage[sizeof(IdleRecords)];
        static IdleRecords* records = [] {
            auto* made = new (storage) IdleRecords;
            std::atexit([] { Instance().Release(); });
            return made;
        }();
        return *records;
    }

    // A held record of the folder, or -1.
    int Take(const std::string& folder, std::string& name) {
        std::lock_guard lock(m_mutex);
        Forget();
        for (auto it = m_idle.begin(); it != m_idle.end(); ++it) {
            if (it->folder == folder) {
                name = it->name;
                const int fd = it->fd;
                m_idle.erase(it);
                return fd;
            }
        }
        return -1;
    }

    // Keeps a record that names no file; false when it is not kept.
    bool Keep(const std::string& folder, const std::string& name, int fd) {
        std::lock_guard lock(m_mutex);
        Forget();
        // Those of a folder used before (the cache folder moved) would wait for good.
        std::erase_if(m_idle, [&](const Idle& idle) {
            if (idle.folder == folder) {
                return false;
            }
            ::unlink(idle.name.c_str());
            ::close(idle.fd);
            return true;
        });
        if (m_released || m_idle.size() >= kIdleRecordsKept) {
            return false;
        }
        m_idle.push_back({folder, name, fd});
        return true;
    }

private:
    struct Idle {
        std::string folder;
        std::string name;
        int fd;
    };

    // A process forked from ours shares its records' descriptors and locks: those stay the parent's.
    void Forget() {
        if (m_owner != ::getpid()) {
            for (const Idle& idle : m_idle) {
                ::close(idle.fd);
            }
            m_idle.clear();
            m_owner = ::getpid();
        }
    }

    void Release() {
        std::lock_guard lock(m_mutex);
        Forget();
        for (const Idle& idle : m_idle) {
            ::unlink(idle.name.c_str());
            ::close(idle.fd);
        }
        std::vector<Idle>().swap(m_idle);
        m_released = true;
    }

    std::mutex m_mutex;
    std::vector<Idle> m_idle;
    pid_t m_owner = ::getpid();
    bool m_released = false;
};

} // namespace

std::string PendingOutputFolder() {
    return UserCacheFolder() + "Pending/";
}

PendingOutput::~PendingOutput() {
    Done();
}

bool PendingOutput::Record(const std::string& folder) {
    m_strFolder = folder;
    for (int idle; (idle = IdleRecords::Instance().Take(folder, m_strRecord)) >= 0;) {
        // One whose name was removed meanwhile (the folder emptied by hand) would be found by no sweep.
        struct stat info {};
        if (::fstat(idle, &info) == 0 && info.st_nlink > 0) {
            m_recordFd = idle;
            return true;
        }
        ::close(idle);
    }
    if (!MakePrivateFolder(folder)) {
        return false;
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string stem = folder + std::to_string(::getpid()) + "-" + RandomLetters(12);
        const std::string fresh = stem + std::string(kNewSuffix);
        const int fd = ::open(fresh.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            return false;
        }
        const std::string record = stem + std::string(kRecordSuffix);
        // A sweep may have found the fresh record free and removed it before it was held: then the rename
        // fails and another name is tried.
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::rename(fresh.c_str(), record.c_str()) != 0) {
            ::close(fd);
            continue;
        }
        m_strRecord = record;
        m_recordFd = fd;
        return true;
    }
    return false;
}

bool PendingOutput::Note(const std::string& text, bool replace) {
    if (m_recordFd < 0) {
        return false;
    }
    // Written over what the record held before, ended by a zero: no truncation, which would free the record's
    // disk block and wait for the journal.
    const off_t at = replace ? 0 : m_noted;
    if (!WriteAllAt(m_recordFd, text + std::string(1, '\0'), at)) {
        return false;
    }
    m_noted = at + static_cast<off_t>(text.size());
    return true;
}

int PendingOutput::Create(const std::string& targetPath, bool recorded) {
    Remove();
    if (recorded) {
        // Without its record a write still goes ahead: only a kill in its middle would then leave the partial
        // file behind, which is better than refusing the clerk's write for it.
        (void)Record(PendingOutputFolder());
    }
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        const std::string path = targetPath + "$" + RandomLetters(kNameLetters);
        // Named in the record before it exists: a kill at any moment leaves nothing unrecorded.
        (void)Note(path + std::string(1, '\0'), true); // as the record above
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd < 0) {
            if (errno == EEXIST) {
                continue;
            }
            const int why = errno;
            Done();
            errno = why;
            return -1;
        }
        m_strPath = path;
        struct stat info {};
        if (::fstat(fd, &info) == 0) {
            // Without the identity a later start removes the partial file only while it is empty: never another file.
            (void)Note(std::to_string(info.st_dev) + " " + std::to_string(info.st_ino) + "\n", false);
        }
        return fd;
    }
    Done();
    errno = EEXIST;
    return -1;
}

void PendingOutput::Done() {
    if (m_recordFd >= 0) {
        // The record names no file before it is let go: a sweep never reads a record whose file is in place.
        const bool cleared = WriteAllAt(m_recordFd, std::string(1, '\0'), 0);
        if (!cleared || !IdleRecords::Instance().Keep(m_strFolder, m_strRecord, m_recordFd)) {
            ::unlink(m_strRecord.c_str());
            ::close(m_recordFd);
        }
        m_recordFd = -1;
    }
    m_noted = 0;
    m_strRecord.clear();
    m_strPath.clear();
}

void PendingOutput::Remove() {
    if (!m_strPath.empty()) {
        ::unlink(m_strPath.c_str());
    }
    Done();
}

int RemoveStalePendingOutputs() {
    const std::string folder = PendingOutputFolder();
    // Only the user's own private folder is read: a record names a file to delete.
    if (!IsPrivateFolder(folder)) {
        return 0;
    }
    std::error_code ec;
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec)) {
        names.push_back(entry.path().filename().string());
    }
    int removed = 0;
    for (const std::string& name : names) {
        if (!EndsWith(name, kRecordSuffix) && !EndsWith(name, kNewSuffix)) {
            continue;
        }
        const std::string path = folder + name;
        const int fd = ::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        if (fd < 0) {
            continue;
        }
        struct stat info {};
        if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd); // its writer runs
            continue;
        }
        const Leftover left = RemoveRecordedFile(ReadRecord(fd));
        removed += left == Leftover::Removed ? 1 : 0;
        if (left != Leftover::Unreachable || OutlivedItsFile(info)) {
            ::unlink(path.c_str());
        }
        ::close(fd);
    }
    return removed;
}

} // namespace sys
