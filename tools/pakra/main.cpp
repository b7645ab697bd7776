// Makes and reads the installer's archives and attaches a payload to the installer program:
//   pakra pack <archive> [--level N] <entry path>=<file>... [--folder <entry prefix>=<folder>]...
//   pakra list <archive>
//   pakra unpack <archive> <folder>
//   pakra attach <program> <archive> <output program>
// Entry paths are UTF-8 with "\" or "/" between folders; a folder packs each of its files (in name
// order) under the prefix.
#include "platform/sys/files/FileBytes.h"
#include "platform/sys/files/ReplacementFile.h"
#include "setup/pakra/PayloadTrailer.h"
#include "setup/pakra/ByteSource.h"
#include "setup/pakra/CPakraArchive.h"
#include "setup/pakra/PakraReader.h"
#include "setup/pakra/PakraWriter.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// The limit handed to both whole-file readers, Append and Attach: 2,147,483,648 bytes. The shift
// is done in std::size_t because the result does not fit in a 32-bit int.
constexpr std::size_t kLargestFile = std::size_t{1} << 31;

// Returns 2 so that callers can end with "return Usage()"; a command that was understood but
// failed ends with 1 instead.
int Usage() {
    std::fprintf(stderr, "usage: pakra pack <archive> [--level N] <entry>=<file>... [--folder <prefix>=<folder>]...\n"
                         "       pakra list <archive>\n"
                         "       pakra unpack <archive> <folder>\n"
                         "       pakra attach <program> <archive> <output program>\n");
    return 2;
}

// Cuts at the first "=", so "a.txt=x=y.txt" gives "a.txt" and "x=y.txt": a file path may hold "=",
// an entry path may not. An empty side is refused, and left and right are then untouched.
bool SplitPair(const std::string& text, std::string& left, std::string& right) {
    const std::string::size_type equals = text.find('=');
    if (equals == std::string::npos || equals == 0 || equals + 1 == text.size()) {
        return false;
    }
    left = text.substr(0, equals);
    right = text.substr(equals + 1);
    return true;
}

// Reads the file whole, encodes it in memory and only then writes, so a failed read or encoding
// adds nothing to out. Each failure prints its own message here; Pack only has to return 1.
bool Append(sys::ReplacementFile& out, const std::string& entryPath, const std::string& file, int level) {
    const std::optional<std::string> content = sys::ReadFileBytes(file, kLargestFile);
    if (!content) {
        std::fprintf(stderr, "pakra: cannot read %s\n", file.c_str());
        return false;
    }
    std::string error;
    const std::optional<std::string> entry = pakra::EncodeEntry(entryPath, *content, error, level);
    if (!entry) {
        std::fprintf(stderr, "pakra: %s: %s\n", entryPath.c_str(), error.c_str());
        return false;
    }
    if (!out.Write(entry->data(), entry->size())) {
        std::fprintf(stderr, "pakra: cannot write %s\n", entryPath.c_str());
        return false;
    }
    return true;
}

// Handles the arguments from left to right, so their order is the order of the entries. Every
// early return leaves before Commit.
int Pack(const std::vector<std::string>& args) {
    if (args.empty()) {
        return Usage();
    }
    const std::string archive = args[0];
    // Build outputs, made again by the next build: no wait for the disk.
    sys::ReplacementFile out(archive);
    out.SetDurability(sys::Durability::NoWait);
    if (!out.Open()) {
        std::fprintf(stderr, "pakra: cannot write %s\n", archive.c_str());
        return 1;
    }
    int level = pakra::kDefaultLevel;
    for (std::size_t i = 1; i < args.size(); ++i) {
        std::string left;
        std::string right;
        if (args[i] == "--level" && i + 1 < args.size()) {
            // Holds from here on, not for entries already written: in "a=1 --level 3 b=2" a is
            // packed with kDefaultLevel and b with 3.
            level = std::atoi(args[++i].c_str());
        } else if (args[i] == "--folder" && i + 1 < args.size() && SplitPair(args[i + 1], left, right)) {
            ++i;
            std::vector<fs::path> files;
            std::error_code error;
            // Does not go down into subfolders; whatever is not a regular file is skipped.
            for (const auto& item : fs::directory_iterator(right, error)) {
                if (item.is_regular_file()) {
                    files.push_back(item.path());
                }
            }
            // A folder that cannot be opened gives an end iterator, and the loop above runs zero
            // times. This test tells it from an empty folder, which adds no entries and is no
            // error.
            if (error) {
                std::fprintf(stderr, "pakra: cannot list %s\n", right.c_str());
                return 1;
            }
            // The iterator's order is unspecified; sorting gives the same entry order for the same
            // files on every machine.
            std::sort(files.begin(), files.end());
            for (const fs::path& file : files) {
                // The prefix is joined as it stands, so it must end with its own separator:
                // "data/" gives "data/a.txt", but "data" gives "dataa.txt".
                if (!Append(out, left + file.filename().string(), file.string(), level)) {
                    return 1;
                }
            }
        } else if (SplitPair(args[i], left, right)) {
            if (!Append(out, left, right, level)) {
                return 1;
            }
        } else {
            return Usage();
        }
    }
    if (!out.Commit()) {
        std::fprintf(stderr, "pakra: cannot write %s\n", archive.c_str());
        return 1;
    }
    return 0;
}

// Prints each entry as it is read, so the entries before a damaged one are already listed when the
// command ends with 1.
int List(const std::string& archive) {
    pakra::FileRegionSource source;
    std::string error;
    if (!source.Open(archive, error)) {
        std::fprintf(stderr, "pakra: %s: %s\n", archive.c_str(), error.c_str());
        return 1;
    }
    pakra::PakraReader reader(source);
    pakra::Entry entry;
    for (;;) {
        switch (reader.Next(entry)) {
        case pakra::PakraReader::Step::End:
            return 0;
        case pakra::PakraReader::Step::Damaged:
            std::fprintf(stderr, "%s\n", reader.Error().c_str());
            return 1;
        case pakra::PakraReader::Step::Entry:
            std::printf("%10u  %s\n", entry.memberLength, entry.Name().c_str());
            // Leaves only the switch; the loop ends through the returns of End and Damaged.
            break;
        }
    }
}

int Unpack(const std::string& archive, const std::string& folder) {
    CPakraArchive unpacker;
    if (!unpacker.RaOpen(archive)) {
        std::fprintf(stderr, "pakra: cannot open %s\n", archive.c_str());
        return 1;
    }
    unpacker.RaSetRoot(folder);
    unpacker.RaResetPointer();
    int result = CPakraArchive::kWritten;
    // The call in the condition does the work, one entry a turn, hence the empty body. The result
    // that ended the loop stays in result for the test below.
    while ((result = unpacker.RaWriteNextFile()) == CPakraArchive::kWritten) {
    }
    if (result == CPakraArchive::kDamaged) {
        std::fprintf(stderr, "%s\n", unpacker.LastError().c_str());
        return 1;
    }
    return 0;
}

// Joins program, archive and trailer in that order. The trailer is made from the program's length,
// which is also the offset of the archive: with 1000 and 500 bytes the archive starts at 1000 and
// the trailer at 1500. Both inputs are in memory before the output is opened.
int Attach(const std::string& program, const std::string& archive, const std::string& output) {
    const std::optional<std::string> programBytes = sys::ReadFileBytes(program, kLargestFile);
    const std::optional<std::string> archiveBytes = sys::ReadFileBytes(archive, kLargestFile);
    if (!programBytes || !archiveBytes) {
        std::fprintf(stderr, "pakra: cannot read %s or %s\n", program.c_str(), archive.c_str());
        return 1;
    }
    sys::ReplacementFile out(output);
    out.SetDurability(sys::Durability::NoWait);
    // The output is a program to be run, so it gets execute permission whatever the mode of the
    // input program.
    out.SetMode(0755);
    const std::string trailer = setup::EncodeTrailer(programBytes->size());
    // The chain stops at the first failure, so Commit is reached only after all three parts are
    // written.
    if (!out.Open() || !out.Write(programBytes->data(), programBytes->size()) ||
        !out.Write(archiveBytes->data(), archiveBytes->size()) || !out.Write(trailer.data(), trailer.size()) ||
        !out.Commit()) {
        std::fprintf(stderr, "pakra: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}

} // namespace

// Pack checks its own arguments because their number varies; the other commands need an exact
// count, and a wrong one falls through to Usage like an unknown command.
int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.empty()) {
        return Usage();
    }
    // Needs the test for empty args above: begin() + 1 is not valid on an empty vector.
    const std::vector<std::string> rest(args.begin() + 1, args.end());
    if (args[0] == "pack") {
        return Pack(rest);
    }
    if (args[0] == "list" && rest.size() == 1) {
        return List(rest[0]);
    }
    if (args[0] == "unpack" && rest.size() == 2) {
        return Unpack(rest[0], rest[1]);
    }
    if (args[0] == "attach" && rest.size() == 3) {
        return Attach(rest[0], rest[1], rest[2]);
    }
    return Usage();
}
