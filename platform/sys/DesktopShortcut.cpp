/*
 * Writes a desktop entry file that starts a program or links to anything else. The text is built
 * whole in memory, each value escaped on the way, then written in one call and marked executable.
 * Exec values pass through two layers, the quoting of the argument and then the escaping common to
 * all values.
 */
#include "platform/sys/DesktopShortcut.h"

#include "platform/sys/files/FileBytes.h"

#include <QFileInfo>
#include <QString>
#include <QUrl>

namespace sys {
namespace {

// Values of a desktop entry escape backslashes and line breaks.
QString EntryValue(std::string_view text) {
    QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    // Backslashes go first, or those added for line breaks would be doubled too.
    value.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    value.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    value.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return value;
}

// An Exec argument is quoted so that blanks and the characters the key reserves stay literal.
QString ExecArgument(std::string_view text) {
    QString value = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    QString quoted;
    for (const QChar c : value) {
        if (c == QLatin1Char('"') || c == QLatin1Char('`') || c == QLatin1Char('$') || c == QLatin1Char('\\')) {
            quoted += QLatin1Char('\\');
        }
        quoted += c;
    }
    // A percent sign starts a field code in Exec, so a literal one is doubled. EntryValue then
    // doubles the backslashes of the quoting: a$5% becomes "a\$5%%" and ends as "a\\$5%%".
    quoted.replace(QLatin1Char('%'), QStringLiteral("%%"));
    return EntryValue(QStringLiteral("\"%1\"").arg(quoted).toStdString());
}

} // namespace

std::string DesktopExecArgument(std::string_view path) {
    return ExecArgument(path).toStdString();
}

bool WriteDesktopShortcut(const std::string& entryPath, std::string_view target, std::string_view description,
                          std::string_view iconPath) {
    if (entryPath.empty() || target.empty()) {
        return false;
    }
    const QString targetPath = QString::fromUtf8(target.data(), static_cast<qsizetype>(target.size()));
    const QFileInfo targetInfo(targetPath);
    QString text = QStringLiteral("[Desktop Entry]\n");
    // Folders, plain documents and paths that do not exist fall to the link.
    if (targetInfo.isFile() && targetInfo.isExecutable()) {
        text += QStringLiteral("Type=Application\nExec=") + ExecArgument(target) + QLatin1Char('\n');
        text += QStringLiteral("Path=") + EntryValue(targetInfo.absolutePath().toStdString()) + QLatin1Char('\n');
    } else {
        text += QStringLiteral("Type=Link\nURL=") + QUrl::fromLocalFile(targetPath).toString(QUrl::FullyEncoded) +
                QLatin1Char('\n');
    }
    // Drops only the last suffix: "Notes.v2.desktop" is shown as "Notes.v2".
    const std::string name = QFileInfo(QString::fromStdString(entryPath)).completeBaseName().toStdString();
    text += QStringLiteral("Name=") + EntryValue(name) + QLatin1Char('\n');
    if (!description.empty() && description != name) {
        text += QStringLiteral("Comment=") + EntryValue(description) + QLatin1Char('\n');
    }
    if (!iconPath.empty()) {
        text += QStringLiteral("Icon=") + EntryValue(iconPath) + QLatin1Char('\n');
    }
    if (!ReplaceFileBytes(entryPath, text.toStdString())) {
        return false;
    }
    // Desktops start only entries that are marked executable.
    QFile::setPermissions(QString::fromStdString(entryPath),
                          QFile::permissions(QString::fromStdString(entryPath)) | QFileDevice::ExeOwner);
    return true;
}

} // namespace sys
