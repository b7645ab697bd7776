#pragma once

#include "setup/pakra/ByteSource.h"
#include "setup/pakra/FolderSink.h"
#include "setup/pakra/PakraReader.h"

#include <memory>
#include <string>

// Unpacks an archive file into a root folder, one entry per call, in the manner of the installer's
// archive library: open, set the root, go to the first entry, write entries while there are any, close.
class CPakraArchive {
public:
    // WriteNextFile's answers.
    static constexpr int kWritten = 1;
    static constexpr int kNoEntryLeft = 0;
    static constexpr int kDamaged = -1;

    CPakraArchive() = default;
    explicit CPakraArchive(pakra::Limits limits) : m_limits(limits) {}
    ~CPakraArchive();
    CPakraArchive(const CPakraArchive&) = delete;
    CPakraArchive& operator=(const CPakraArchive&) = delete;

    // True when the archive file is open.
    bool RaOpen(const std::string& path);
    // The folder the entries go below (a trailing "/" is allowed); with flushEachFile false the caller
    // flushes the file system itself when its work is done.
    void RaSetRoot(const std::string& root, bool flushEachFile = true);
    // The entries before the first damaged one.
    int RaGetFilesCount();
    // True when positioned at the first entry.
    bool RaResetPointer();
    // kWritten when the next entry is written below the root, kNoEntryLeft at the end, kDamaged (see
    // LastError) when the entry at the position is damaged or cannot be written.
    int RaWriteNextFile();
    // Releases the file, so that it can be deleted.
    void RaClose();

    const std::string& LastError() const { return m_error; }
    // Full paths of the files written and of the folders made since the root was set.
    const pakra::FolderSink* Sink() const { return m_sink.get(); }

private:
    pakra::Limits m_limits;
    pakra::FileRegionSource m_source;
    std::unique_ptr<pakra::PakraReader> m_reader;
    std::unique_ptr<pakra::FolderSink> m_sink;
    std::string m_root;
    std::string m_error;
};
