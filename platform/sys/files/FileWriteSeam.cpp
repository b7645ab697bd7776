#include "platform/sys/files/FileWriteSeam.h"

#include <atomic>

namespace sys {
namespace {

// Set and cleared by the test's thread while the writers' threads read it.
std::atomic<FileWriteSeam*> g_seam{nullptr};

} // namespace

FileWriteSeam::FileWriteSeam(Hook hook) : m_hook(std::move(hook)), m_outer(g_seam.load()) {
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

} // namespace sys
