/*
 * Keeps one process-wide pointer to the innermost seam: making a seam puts it on top, destroying
 * it puts the outer one back, and the writers' static calls ask just the top one.
 */
#include "platform/sys/files/FileWriteSeam.h"

#include <unistd.h>

#include <atomic>

namespace sys {
namespace {

// Set and cleared by the test's thread while the writers' threads read it.
std::atomic<FileWriteSeam*> g_seam{nullptr};

} // namespace

FileWriteSeam::FileWriteSeam(Hook hook, Room room)
    : m_hook(std::move(hook)), m_room(std::move(room)), m_outer(g_seam.load()) {
    g_seam.store(this);
}

FileWriteSeam::~FileWriteSeam() {
    if (g_seam.load() == this) {
        g_seam.store(m_outer);
    }
}

void FileWriteSeam::WriteBegins(const std::string& path) {
    if (FileWriteSeam* seam = g_seam.load(); seam != nullptr && seam->m_hook) {
        seam->m_hook(path);
    }
}

bool FileWriteSeam::HasRoom(int fd) {
    FileWriteSeam* seam = g_seam.load();
    if (seam == nullptr || !seam->m_room) {
        return true;
    }
    char path[4096];
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    const ssize_t length = ::readlink(link.c_str(), path, sizeof path - 1);
    // readlink adds no terminator, so the length bounds the string. When the link cannot be read,
    // the room is not asked and the write goes on.
    return length <= 0 || seam->m_room(std::string(path, static_cast<std::size_t>(length)));
}

} // namespace sys
