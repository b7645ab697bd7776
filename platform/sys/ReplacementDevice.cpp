/*
 * Passes what a QIODevice writer sends on to a ReplacementFile and remembers the first failure.
 * Begin clears the cause and opens both; each write goes straight to the file until one fails,
 * after which writes are refused and Commit discards instead of replacing. errno is read right
 * after the call that failed, before another call can change it.
 */
#include "platform/sys/ReplacementDevice.h"

#include <cerrno>

namespace sys {

// m_file is declared before m_target, so it gets the path before the move takes it.
ReplacementDevice::ReplacementDevice(std::string targetPath) : m_file(targetPath), m_target(std::move(targetPath)) {
    // A document the clerk keeps may be his only copy of it: it waits for the disk.
    m_file.SetDurability(Durability::WaitForDisk);
}

ReplacementDevice::~ReplacementDevice() {
    Discard();
}

bool ReplacementDevice::Begin() {
    m_cause.clear();
    if (!m_file.Open()) {
        Fail(errno);
        return false;
    }
    return open(QIODevice::WriteOnly);
}

bool ReplacementDevice::Commit() {
    if (isOpen()) {
        close();
    }
    if (!m_cause.empty()) {
        m_file.Discard();
        return false;
    }
    if (!m_file.Commit()) {
        Fail(errno);
        return false;
    }
    return true;
}

void ReplacementDevice::Discard() {
    if (isOpen()) {
        close();
    }
    m_file.Discard();
}

qint64 ReplacementDevice::readData(char*, qint64) {
    return -1;
}

qint64 ReplacementDevice::writeData(const char* data, qint64 size) {
    if (!m_cause.empty()) {
        return -1;
    }
    if (size > 0 && !m_file.Write(data, static_cast<std::size_t>(size))) {
        Fail(errno);
        return -1;
    }
    return size;
}

// A later error may be only a consequence, so the first cause stays until the next Begin.
void ReplacementDevice::Fail(int error) {
    if (!m_cause.empty()) {
        return;
    }
    m_cause = WriteErrorCause(error);
    setErrorString(QString::fromStdString(m_cause));
}

} // namespace sys
