#include "platform/sys/SpecialFolders.h"

#include <QStandardPaths>

#include <unistd.h>

#include <cstdlib>

namespace sys {

std::string DesktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

std::string ApplicationsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation).toStdString();
}

std::string AutostartFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return config.isEmpty() ? std::string() : (config + QStringLiteral("/autostart")).toStdString();
}

std::string UserCacheFolder() {
    const auto withSlash = [](std::string path) { return path.back() == '/' ? path : path + '/'; };
    const char* cache = std::getenv("XDG_CACHE_HOME");
    if (cache != nullptr && cache[0] == '/') {
        return withSlash(cache) + "VELM/";
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] == '/') {
        return withSlash(home) + ".cache/VELM/";
    }
    return "/var/tmp/VELM-" + std::to_string(::getuid()) + "/";
}

} // namespace sys
