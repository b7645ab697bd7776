/*
 * Drives a reader over an open archive file and hands each entry to a sink that writes below the
 * root. Both RaOpen and RaSetRoot must have been called before RaWriteNextFile, in either order.
 * The reader works on m_source, so the two are opened and released together. The sink is separate
 * and outlives RaClose, which keeps its record available afterwards.
 */
#include "setup/pakra/CPakraArchive.h"

CPakraArchive::~CPakraArchive() {
    RaClose();
}

bool CPakraArchive::RaOpen(const std::string& path) {
    // The former archive is given up first, even if the new one then fails to open.
    RaClose();
    if (!m_source.Open(path, m_error)) {
        return false;
    }
    m_reader = std::make_unique<pakra::PakraReader>(m_source, m_limits);
    return true;
}

void CPakraArchive::RaSetRoot(const std::string& root, bool flushEachFile) {
    m_root = root;
    // A new sink starts with an empty record, so what was written below an earlier root is no
    // longer listed.
    m_sink = std::make_unique<pakra::FolderSink>(root);
    m_sink->SetFlushEachFile(flushEachFile);
}

int CPakraArchive::RaGetFilesCount() {
    if (!m_reader) {
        return 0;
    }
    // A second reader does the counting, so the position of m_reader does not move.
    pakra::PakraReader counter(m_source, m_limits);
    pakra::Entry entry;
    int count = 0;
    while (counter.Next(entry) == pakra::PakraReader::Step::Entry) {
        ++count;
    }
    return count;
}

bool CPakraArchive::RaResetPointer() {
    if (!m_reader) {
        return false;
    }
    m_reader->Reset();
    return true;
}

int CPakraArchive::RaWriteNextFile() {
    if (!m_reader || !m_sink) {
        m_error = "安装包没有打开";
        return kDamaged;
    }
    pakra::Entry entry;
    switch (m_reader->Next(entry)) {
    case pakra::PakraReader::Step::End:
        return kNoEntryLeft;
    case pakra::PakraReader::Step::Damaged:
        m_error = m_reader->Error();
        return kDamaged;
    case pakra::PakraReader::Step::Entry:
        break;
    }
    if (!m_reader->Extract(entry, *m_sink)) {
        std::string path = m_root;
        for (const std::string& part : entry.parts) {
            // Root "/opt/v/" with parts "a" and "b" gives "/opt/v/a/b": the slash is added only
            // where one is not there yet.
            path += (path.empty() || path.back() == '/' ? "" : "/") + part;
        }
        m_error = m_reader->WriteFailed() ? pakra::WriteFailedMessage(path, m_reader->Why()) : m_reader->Error();
        return kDamaged;
    }
    return kWritten;
}

void CPakraArchive::RaClose() {
    // The reader goes first because it reads from the source closed next.
    m_reader.reset();
    m_source.Close();
}
