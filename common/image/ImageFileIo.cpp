/*
 * Reads picture files whole under a size limit and writes them through a replacement file.
 * WriteImageFile is StreamImageFile with a producer that sends a single piece. The new file takes
 * its place only at Commit, after the producer and every write have succeeded; other outcomes
 * discard it.
 */
#include "common/image/ImageFileIo.h"

#include "common/image/Dib.h"
#include "platform/sys/files/FileBytes.h"
#include "platform/sys/files/ReplacementFile.h"

#include <sys/stat.h>
#include <unistd.h>

namespace image {

std::optional<std::string> ReadImageFile(std::string_view path, std::string& reason) {
    const std::string p(path);
    struct stat st {};
    if (::stat(p.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        static_cast<std::size_t>(st.st_size) > kMaxImageFileBytes) {
        reason = std::string(kReasonTooLarge);
        return std::nullopt;
    }
    return sys::ReadFileBytes(p, kMaxImageFileBytes);
}

bool StreamImageFile(std::string_view path, const FileProducer& produce, Durability durability, std::string& reason) {
    const std::string p(path);
    auto fail = [&] {
        reason = std::string(kReasonCannotWrite) + "\n" + p;
        return false;
    };
    struct stat st {};
    // Replacing a file needs write permission on its directory, not on the file, so a protected
    // file must be refused here.
    if (p.empty() || (::stat(p.c_str(), &st) == 0 && (!S_ISREG(st.st_mode) || ::access(p.c_str(), W_OK) != 0))) {
        return fail();
    }
    sys::ReplacementFile file(p);
    file.SetDurability(durability);
    if (!file.Open()) {
        return fail();
    }
    bool written = true;
    const ByteSink sink = [&](const void* bytes, std::size_t length) {
        // Once a piece fails, later ones are not tried, even if the producer ignores the result.
        written = written && file.Write(bytes, length);
        return written;
    };
    std::string why;
    if (!produce(sink, why)) {
        file.Discard();
        // A failed write outranks the producer's own reason.
        if (!written) {
            return fail();
        }
        reason = why;
        return false;
    }
    if (!written || !file.Commit()) {
        file.Discard();
        return fail();
    }
    return true;
}

bool WriteImageFile(std::string_view path, const std::string& bytes, std::string& reason, Durability durability) {
    return StreamImageFile(
        path, [&](const ByteSink& sink, std::string&) { return sink(bytes.data(), bytes.size()); }, durability, reason);
}

bool IsReadOnlyFile(std::string_view path) {
    struct stat st {};
    // Looks at the mode bits, not the caller's rights: 0444 is read-only, 0644 is not, whoever
    // asks.
    return ::stat(std::string(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
}

} // namespace image
