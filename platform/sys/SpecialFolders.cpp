/*
 * Looks up the user's desktop folders through Qt at each call and returns them as UTF-8 paths,
 * empty where Qt finds none.
 */
#include "platform/sys/SpecialFolders.h"

#include <QStandardPaths>

namespace sys {

std::string DesktopFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::DesktopLocation).toStdString();
}

std::string ApplicationsFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::ApplicationsLocation).toStdString();
}

std::string AutostartFolder() {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    // An empty base must stay empty: appending to it would give "/autostart", at the root.
    return config.isEmpty() ? std::string() : (config + QStringLiteral("/autostart")).toStdString();
}

} // namespace sys
