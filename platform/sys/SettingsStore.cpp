#include "platform/sys/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QString>

#include <fcntl.h>
#include <unistd.h>

namespace sys {
namespace {

std::function<void()>& BeforeWrite() {
    static std::function<void()> seam;
    return seam;
}

QString Key(std::string_view section, std::string_view entry) {
    return QString::fromUtf8(section.data(), static_cast<qsizetype>(section.size())) + QLatin1Char('/') +
           QString::fromUtf8(entry.data(), static_cast<qsizetype>(entry.size()));
}

} // namespace

SettingsStore::SettingsStore(std::string filePath)
    : m_filePath(std::move(filePath)),
      m_settings(std::make_unique<QSettings>(QString::fromStdString(m_filePath), QSettings::IniFormat)) {}

SettingsStore::~SettingsStore() = default;

std::string SettingsStore::PathForProgramKey(std::string_view company, std::string_view application) {
    const QString config = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation);
    return (config + QLatin1Char('/') + QString::fromUtf8(company.data(), static_cast<qsizetype>(company.size())) +
            QLatin1Char('/') + QString::fromUtf8(application.data(), static_cast<qsizetype>(application.size())) +
            QStringLiteral(".conf"))
        .toStdString();
}

int SettingsStore::GetProfileInt(std::string_view section, std::string_view entry, int defaultValue) const {
    const QVariant value = m_settings->value(Key(section, entry));
    if (!value.isValid()) {
        return defaultValue;
    }
    bool ok = false;
    const int number = value.toString().trimmed().toInt(&ok);
    return ok ? number : defaultValue;
}

std::string SettingsStore::GetProfileString(std::string_view section, std::string_view entry,
                                            std::string_view defaultValue) const {
    const QVariant value = m_settings->value(Key(section, entry));
    if (!value.isValid()) {
        return std::string(defaultValue);
    }
    // A value written by hand with commas in it is read back by QSettings as a list of its pieces.
    if (value.typeId() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(',')).toStdString();
    }
    return value.toString().toStdString();
}

bool SettingsStore::HasEntry(std::string_view section, std::string_view entry) const {
    return m_settings->contains(Key(section, entry));
}

bool SettingsStore::WriteProfileInt(std::string_view section, std::string_view entry, int value) {
    return Write(Key(section, entry), QString::number(value));
}

bool SettingsStore::WriteProfileString(std::string_view section, std::string_view entry, std::string_view value) {
    return Write(Key(section, entry), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
}

void SettingsStore::SetBeforeWriteSeam(std::function<void()> seam) {
    BeforeWrite() = std::move(seam);
}

bool SettingsStore::Write(const QString& key, const QString& value) {
    if (BeforeWrite()) {
        BeforeWrite()();
    }
    // QSettings makes the folder of a new file itself, but only 0755 by default; the settings may hold
    // a database password, so the folder is the user's alone.
    const QString folder = QFileInfo(QString::fromStdString(m_filePath)).absolutePath();
    if (!QDir(folder).exists()) {
        QDir().mkpath(folder);
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // The file itself may carry secrets too: made the user's alone before anything is written to it
    // (a replacing write keeps the mode of the file it replaces), and narrowed where it was wider.
    const QString file = QString::fromStdString(m_filePath);
    const int fd = ::open(m_filePath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd >= 0) {
        ::close(fd);
    }
    // A settings object of the writing thread's own: the objects of one file share its values (under Qt's lock),
    // so the store's own object, which the window thread reads, sees the value at once, and never writes itself.
    QSettings writer(file, QSettings::IniFormat);
    writer.setValue(key, value);
    writer.sync();
    QFile::setPermissions(file, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return writer.status() == QSettings::NoError;
}

} // namespace sys
