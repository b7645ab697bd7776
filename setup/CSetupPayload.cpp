/*
 * Reads the installer's own file as a program followed by an archive and a trailer of fixed size
 * that tells where the archive starts. Open finds the trailer, indexes the entries named by a
 * number and checks their content; WriteResource then extracts one of them to a path the caller
 * chooses. It works only after an Open that returned Opened, since only then is m_reader set. Both
 * leave the reason for a failure in m_error.
 */
#include "setup/CSetupPayload.h"

#include "setup/pakra/PayloadTrailer.h"
#include "setup/pakra/FolderSink.h"

#include <charconv>

namespace {

// Takes an entry's content and keeps nothing: the reader checks its length and CRC-32 on the way.
class DiscardingSink : public pakra::EntrySink {
public:
    bool Begin(const std::vector<std::string>&, std::string&) override { return true; }
    bool Write(const char*, std::size_t, std::string&) override { return true; }
    bool Commit(std::string&) override { return true; }
    void Abort() override {}
};

// An entry named by a resource number, -1 for any other name.
int ResourceNumber(const pakra::Entry& entry) {
    // The whole name must be a number that fits an int: "101" gives 101, while "101a", "-5", a
    // number too large and an entry inside a folder give -1.
    if (entry.parts.size() != 1) {
        return -1;
    }
    const std::string& name = entry.parts.front();
    int number = -1;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), number);
    return error == std::errc() && end == name.data() + name.size() && number >= 0 ? number : -1;
}

} // namespace

CSetupPayload::~CSetupPayload() = default;

CSetupPayload::OpenResult CSetupPayload::Open(const std::string& programPath) {
    // Dropping the old reader and index first means that a failed Open leaves nothing from an
    // earlier file to extract.
    m_reader.reset();
    m_entries.clear();
    m_programPath = programPath;
    pakra::FileRegionSource whole;
    if (!whole.Open(programPath, m_error)) {
        m_error = "无法读取安装程序：" + m_error;
        return OpenResult::Damaged;
    }
    std::string trailer(setup::kTrailerBytes, '\0');
    // The size is tested first because the subtraction is unsigned and would wrap for a shorter
    // file. A missing mark means a program without payload, not damage, and the whole file then
    // counts as the program.
    if (whole.Size() < setup::kTrailerBytes ||
        !whole.Read(whole.Size() - setup::kTrailerBytes, trailer.data(), trailer.size()) ||
        trailer.compare(0, setup::kTrailerMagic.size(), setup::kTrailerMagic) != 0) {
        m_archiveStart = whole.Size();
        return OpenResult::NoPayload;
    }
    const std::optional<std::uint64_t> start = setup::DecodeTrailer(trailer, whole.Size());
    if (!start) {
        m_error = pakra::DamagedArchiveMessage({}, "安装包的位置不对");
        return OpenResult::Damaged;
    }
    m_archiveStart = *start;
    // The region leaves out the trailer: with a file of 1000 bytes, a start of 600 and a trailer
    // of, say, 20, it is 380 bytes long.
    if (!m_source.OpenRegion(programPath, *start, whole.Size() - setup::kTrailerBytes - *start, m_error)) {
        m_error = pakra::DamagedArchiveMessage({}, m_error);
        return OpenResult::Damaged;
    }
    auto reader = std::make_unique<pakra::PakraReader>(m_source);
    pakra::Entry entry;
    for (;;) {
        const pakra::PakraReader::Step step = reader->Next(entry);
        if (step == pakra::PakraReader::Step::End) {
            break;
        }
        if (step == pakra::PakraReader::Step::Damaged) {
            m_error = reader->Error();
            m_entries.clear();
            return OpenResult::Damaged;
        }
        const int number = ResourceNumber(entry);
        // Entries with other names are passed over and not checked below. If a number occurs
        // twice, the later entry replaces the earlier one.
        if (number >= 0) {
            m_entries[number] = entry;
        }
    }
    // Every entry's content is checked once, so that a damaged payload installs nothing at all.
    for (const auto& [number, checked] : m_entries) {
        DiscardingSink sink;
        if (!reader->Extract(checked, sink)) {
            m_error = reader->Error();
            m_entries.clear();
            return OpenResult::Damaged;
        }
    }
    // The checks have moved the reader through the archive, so it is reset before being kept for
    // WriteResource.
    reader->Reset();
    m_reader = std::move(reader);
    return OpenResult::Opened;
}

bool CSetupPayload::WriteResource(int resource, const std::string& root, const std::vector<std::string>& parts,
                                  mode_t mode, std::vector<std::string>& writtenFiles,
                                  std::vector<std::string>& madeFolders, bool flush) {
    const auto found = m_entries.find(resource);
    if (!m_reader || found == m_entries.end()) {
        m_error = "安装包中缺少资源" + std::to_string(resource) + "，安装失败！";
        return false;
    }
    pakra::FolderSink sink(root);
    sink.SetFileMode(mode);
    sink.SetFlushEachFile(flush);
    // The copy keeps the entry's place in the archive but takes the caller's path, so the file is
    // not named after its number.
    pakra::Entry target = found->second;
    target.parts = parts;
    const bool written = m_reader->Extract(target, sink);
    // Appended before the result is judged, so the caller learns what was made on disk even when
    // the extraction failed.
    writtenFiles.insert(writtenFiles.end(), sink.WrittenFiles().begin(), sink.WrittenFiles().end());
    madeFolders.insert(madeFolders.end(), sink.MadeFolders().begin(), sink.MadeFolders().end());
    if (!written) {
        std::string path = root;
        for (const std::string& part : parts) {
            path += (path.empty() || path.back() == '/' ? "" : "/") + part;
        }
        // Tells a target that could not be written from an archive that could not be read; only
        // the first message names the path.
        m_error = m_reader->WriteFailed() ? pakra::WriteFailedMessage(path, m_reader->Why()) : m_reader->Error();
        return false;
    }
    return true;
}
