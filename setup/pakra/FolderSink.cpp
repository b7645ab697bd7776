/*
 * Writes one entry at a time through two descriptors, the entry's folder and its temporary file,
 * where -1 means closed. Begin walks down from the root to the folder and creates the temporary
 * file, Write appends to it, and Commit closes it and renames it into place. Abort removes what an
 * uncommitted entry left; Begin and the destructor call it first. Folders made for an aborted
 * entry stay on disk and in m_madeFolders.
 */
#include "setup/pakra/FolderSink.h"

#include "platform/sys/files/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

namespace pakra {
namespace {

constexpr int kNameAttempts = 100;
constexpr const char* kInTheWay = "路径被链接或文件挡住";

std::string SystemError(int error) {
    return std::strerror(error);
}

// Opens the folder below the parent without following a link; makes it when it is missing.
int OpenChildFolder(int parent, const std::string& name, bool& made, std::string& why) {
    made = false;
    // The second pass opens the folder that mkdirat has just made, or that another process made in
    // between (EEXIST). Only the first case sets made, so a folder made by others is not listed as
    // ours.
    for (int attempt = 0; attempt < 2; ++attempt) {
        const int fd = ::openat(parent, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd >= 0) {
            return fd;
        }
        if (errno == ELOOP || errno == ENOTDIR) {
            why = kInTheWay;
            return -1;
        }
        if (errno != ENOENT) {
            why = SystemError(errno);
            return -1;
        }
        if (::mkdirat(parent, name.c_str(), 0755) == 0) {
            made = true;
        } else if (errno != EEXIST) {
            why = SystemError(errno);
            return -1;
        }
    }
    why = kInTheWay;
    return -1;
}

std::string RandomSuffix() {
    static thread_local std::mt19937 random{std::random_device{}()};
    static constexpr char kDigits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string suffix;
    for (int i = 0; i < 8; ++i) {
        suffix += kDigits[random() % (sizeof kDigits - 1)];
    }
    return suffix;
}

} // namespace

FolderSink::FolderSink(std::string root) : m_root(std::move(root)) {
    // "/opt/app//" becomes "/opt/app", so that joining a part adds a single slash; a root of "/"
    // alone is kept.
    while (m_root.size() > 1 && m_root.back() == '/') {
        m_root.pop_back();
    }
}

FolderSink::~FolderSink() {
    Abort();
}

bool FolderSink::Begin(const std::vector<std::string>& parts, std::string& why) {
    Abort();
    if (parts.empty()) {
        why = "路径为空";
        return false;
    }
    m_folder = ::open(m_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (m_folder < 0) {
        why = "无法打开目标文件夹：" + SystemError(errno);
        return false;
    }
    m_path = m_root;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        bool made = false;
        const int child = OpenChildFolder(m_folder, parts[i], made, why);
        ::close(m_folder);
        // Stored before the test: after a failure m_folder is -1, and the parent closed above is
        // not closed a second time.
        m_folder = child;
        if (child < 0) {
            return false;
        }
        m_path += "/" + parts[i];
        if (made) {
            m_madeFolders.push_back(m_path);
        }
    }
    m_name = parts.back();
    m_path += "/" + m_name;
    struct stat info {};
    // A regular file may stay, as Commit replaces it, and a missing name makes fstatat fail and
    // passes too. A link, folder or device ends the entry before any content is written.
    if (::fstatat(m_folder, m_name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(info.st_mode)) {
        why = kInTheWay;
        CloseEntry();
        return false;
    }
    // O_EXCL turns a name already taken into EEXIST, the one error that another suffix can cure.
    // Any other error leaves the loop with errno still set for the message.
    for (int attempt = 0; attempt < kNameAttempts && m_file < 0; ++attempt) {
        m_temporaryName = "." + m_name + ".velm-" + RandomSuffix();
        m_file =
            ::openat(m_folder, m_temporaryName.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, m_mode);
        if (m_file < 0 && errno != EEXIST) {
            break;
        }
    }
    if (m_file < 0) {
        why = "无法写入：" + SystemError(errno);
        m_temporaryName.clear();
        CloseEntry();
        return false;
    }
    return true;
}

bool FolderSink::Write(const char* bytes, std::size_t length, std::string& why) {
    if (!sys::WriteAll(m_file, bytes, length)) {
        why = "无法写入：" + SystemError(errno);
        return false;
    }
    return true;
}

bool FolderSink::Commit(std::string& why) {
    if (m_file < 0) {
        why = "没有打开的文件";
        return false;
    }
    if ((m_flushEachFile && ::fsync(m_file) != 0) || ::close(m_file) != 0) {
        why = "无法写入：" + SystemError(errno);
        m_file = -1;
        return false;
    }
    m_file = -1;
    // Both names lie in the folder that Begin opened, so the old file is replaced in one step. If
    // this fails, m_temporaryName keeps its value, and Abort can still unlink the file.
    if (::renameat(m_folder, m_temporaryName.c_str(), m_folder, m_name.c_str()) != 0) {
        why = "无法替换：" + SystemError(errno);
        return false;
    }
    m_temporaryName.clear();
    m_writtenFiles.push_back(m_path);
    CloseEntry();
    return true;
}

// May be called in any state, even twice, since each step tests its own member. The unlink needs
// the folder's descriptor, so CloseEntry comes last.
void FolderSink::Abort() {
    if (m_file >= 0) {
        ::close(m_file);
        m_file = -1;
    }
    if (m_folder >= 0 && !m_temporaryName.empty()) {
        ::unlinkat(m_folder, m_temporaryName.c_str(), 0);
    }
    m_temporaryName.clear();
    CloseEntry();
}

void FolderSink::CloseEntry() {
    if (m_folder >= 0) {
        ::close(m_folder);
        m_folder = -1;
    }
}

} // namespace pakra
