#include "platform/ado/sqlite/FileHolder.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <fstream>
#include <sstream>

namespace ado::sqlite {
namespace {

// The first byte of the range every connection locks to read (SQLite's shared range after its pending
// byte): whoever holds the file holds a lock over it.
constexpr unsigned long long kSharedFirst = 0x40000000ULL + 2;

std::string ProgramOf(long pid) {
    std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
    std::string name;
    std::getline(comm, name);
    return name.empty() ? "另一程序" : name;
}

} // namespace

std::string FileHolder(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        return {};
    }
    std::ostringstream device;
    device << std::hex;
    device.width(2);
    device.fill('0');
    device << major(st.st_dev) << ':';
    device.width(2);
    device << minor(st.st_dev) << ':' << std::dec << st.st_ino;
    // Lines such as "1: POSIX  ADVISORY  WRITE 1234 08:01:1315098 1073741826 1073742335"; those of waiting
    // lockers carry "->" before the kind.
    std::ifstream locks("/proc/locks");
    std::string line;
    while (std::getline(locks, line)) {
        std::istringstream fields(line);
        std::string number, kind, mode, access, file, start, end;
        long pid = 0;
        fields >> number >> kind;
        if (kind == "->") {
            continue;
        }
        fields >> mode >> access >> pid >> file >> start >> end;
        if (kind != "POSIX" || file != device.str() || pid <= 0 || pid == ::getpid()) {
            continue;
        }
        const unsigned long long from = std::stoull(start);
        const bool toEnd = end == "EOF";
        if (from <= kSharedFirst && (toEnd || std::stoull(end) >= kSharedFirst)) {
            return ProgramOf(pid) + "（进程 " + std::to_string(pid) + "）";
        }
    }
    return {};
}

} // namespace ado::sqlite
