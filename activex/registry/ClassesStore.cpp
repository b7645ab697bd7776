#include "activex/registry/ClassesStore.h"

#include "platform/sys/SettingsStore.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QString>

#include <algorithm>

namespace activex {
namespace {

// The name that stands for a key's default value.
const QString kDefaultName = QStringLiteral("@");

QString Group(std::string_view key) {
    QString group = QString::fromUtf8(key.data(), static_cast<qsizetype>(key.size()));
    group.replace(QLatin1Char('\\'), QLatin1Char('/'));
    return group;
}

QString ValueKey(std::string_view key, std::string_view name) {
    return Group(key) + QLatin1Char('/') +
           (name.empty() ? kDefaultName : QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size())));
}

} // namespace

ClassesStore::ClassesStore() : ClassesStore(DefaultPath()) {}

ClassesStore::ClassesStore(std::string filePath)
    : m_filePath(std::move(filePath)),
      m_settings(std::make_unique<QSettings>(QString::fromStdString(m_filePath), QSettings::IniFormat)) {}

ClassesStore::~ClassesStore() = default;

std::string ClassesStore::DefaultPath() {
    return sys::SettingsStore::PathForProgramKey("VELM", "Classes");
}

bool ClassesStore::SetValue(std::string_view key, std::string_view name, std::string_view value) {
    m_settings->setValue(ValueKey(key, name), QString::fromUtf8(value.data(), static_cast<qsizetype>(value.size())));
    return m_settings->status() == QSettings::NoError;
}

std::string ClassesStore::Value(std::string_view key, std::string_view name) const {
    return m_settings->value(ValueKey(key, name)).toString().toStdString();
}

bool ClassesStore::HasKey(std::string_view key) const {
    const QString group = Group(key) + QLatin1Char('/');
    const QStringList keys = m_settings->allKeys();
    return std::any_of(keys.begin(), keys.end(), [&](const QString& k) { return k.startsWith(group); });
}

bool ClassesStore::DeleteKey(std::string_view key) {
    if (!HasKey(key)) {
        return false;
    }
    m_settings->remove(Group(key));
    return m_settings->status() == QSettings::NoError;
}

std::vector<std::string> ClassesStore::Keys() const {
    std::vector<std::string> keys;
    for (QString key : m_settings->allKeys()) {
        key.truncate(key.lastIndexOf(QLatin1Char('/')));
        key.replace(QLatin1Char('/'), QLatin1Char('\\'));
        const std::string text = key.toStdString();
        if (std::find(keys.begin(), keys.end(), text) == keys.end()) {
            keys.push_back(text);
        }
    }
    return keys;
}

bool ClassesStore::Flush() {
    // The store lies beside the user's other settings, in a folder of the user's alone.
    const QString folder = QFileInfo(QString::fromStdString(m_filePath)).absolutePath();
    if (!QDir(folder).exists() && QDir().mkpath(folder)) {
        QFile::setPermissions(folder, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    m_settings->sync();
    return m_settings->status() == QSettings::NoError;
}

} // namespace activex
