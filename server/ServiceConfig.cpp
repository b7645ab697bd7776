/*
 * Moves the data service's configuration between the settings store, the program folder's ini file
 * and a ServiceConfig. Reading fills the struct field by field and ends with the allow-list, the
 * one value that can make it fail. Writing is split in two, the listening address and the database
 * settings, so each can be stored without touching the other. The database password is plain text
 * in the struct and enciphered in the store, with the same key both ways.
 */
#include "server/ServiceConfig.h"

#include "common/crypto/BuiltInSecrets.h"
#include "common/crypto/EncryptLibrary.h"
#include "common/ini/DeploymentSettings.h"
#include "platform/sys/SettingsStore.h"

namespace service {
namespace {

std::string TextKey() {
    return crypto::BuiltInSecret(crypto::Secret::TextKey);
}

// Zero, a negative number and a missing entry all give the fallback. Callers pass the field's
// present value, so MaxConnections=0 in a fresh config leaves 256 connections and does not mean
// "no limit".
std::size_t PositiveSetting(sys::SettingsStore& settings, const char* name, std::size_t fallback) {
    const int value = settings.GetProfileInt(kSettings, name, 0);
    return value > 0 ? static_cast<std::size_t>(value) : fallback;
}

} // namespace

bool ReadServiceConfig(sys::SettingsStore& settings, const std::string& programFolder, ServiceConfig& config,
                       std::string& error) {
    config.strServerIP = settings.GetProfileString(kSettings, kServerIP, "");
    config.iServerPort = settings.GetProfileInt(kSettings, kServerPort, kDefaultPort);
    config.strServerName = settings.GetProfileString(kSettings, kServerName, ".");
    config.strDBName = settings.GetProfileString(kSettings, kDBName, "TORVANData");
    config.strDBUserName = settings.GetProfileString(kSettings, kDBUserName, "sa");
    const std::string stored = settings.GetProfileString(kSettings, kDBPassword, "");
    // A value that is not the library's cipher text stays as it is; without the library it is empty.
    config.strDBPassword = stored.empty() ? std::string() : Encrypt_TextDecrypt(stored, TextKey()).value_or("");
    config.maxRequestBytes = PositiveSetting(settings, kMaxRequestBytes, config.maxRequestBytes);
    config.maxReplyBytes = PositiveSetting(settings, kMaxReplyBytes, config.maxReplyBytes);
    config.maxConnections = PositiveSetting(settings, kMaxConnections, config.maxConnections);
    config.maxConnectionsPerAddress =
        PositiveSetting(settings, kMaxConnectionsPerAddress, config.maxConnectionsPerAddress);
    config.maxUnsentBytes = PositiveSetting(settings, kMaxUnsentBytes, config.maxUnsentBytes);
    config.maxHeldBytes = PositiveSetting(settings, kMaxHeldBytes, config.maxHeldBytes);
    config.maxStatementSeconds = PositiveSetting(settings, kMaxStatementSeconds, config.maxStatementSeconds);
    config.maxWriteWaitSeconds = PositiveSetting(settings, kMaxWriteWaitSeconds, config.maxWriteWaitSeconds);

    // Joined without a separator, so the folder or the file name has to bring the "/".
    const std::string ini = programFolder + deployment::kFileName;
    config.strAccessDbName = deployment::ReadPlainValue(ini, deployment::kAccessDbName);
    // Only the exact text "SQLServer" selects kind 1; anything else, an empty value included,
    // means the Access file.
    config.iDbKind = deployment::ReadEncipheredValue(ini, deployment::kDbType) == "SQLServer" ? 1 : 3;

    const std::string allowed = settings.GetProfileString(kSettings, kAllowedClients, "");
    // No list set means the subnets of this host, not everyone.
    if (allowed.empty()) {
        config.allowedClients = net::HostSubnets();
        return true;
    }
    std::optional<std::vector<net::Cidr>> ranges = net::ParseCidrList(allowed);
    // On failure the other fields are already filled, but allowedClients is untouched, so the
    // config must not be used to listen.
    if (!ranges) {
        error = std::string(kAllowedClients) + " is not a list of address ranges: " + allowed;
        return false;
    }
    config.allowedClients = std::move(*ranges);
    return true;
}

// The port is written only after the address was accepted, so false can mean that the address
// alone was stored.
bool StoreListenAddress(sys::SettingsStore& settings, const std::string& ip, int port) {
    return settings.WriteProfileString(kSettings, kServerIP, ip) &&
           settings.WriteProfileInt(kSettings, kServerPort, port);
}

StoreOutcome StoreDatabaseSettings(sys::SettingsStore& settings, const ServiceConfig& config) {
    std::string stored;
    if (!config.strDBPassword.empty()) {
        const std::optional<std::string> cipher = Encrypt_TextEncrypt(config.strDBPassword, TextKey());
        // A cipher equal to the password means nothing was enciphered. Leaving before the first
        // write keeps the plain password out of the file and the old settings whole.
        if (!cipher || *cipher == config.strDBPassword) {
            return StoreOutcome::NotEnciphered;
        }
        stored = *cipher;
    }
    // Stops at the first refused write. An empty password is stored as an empty value, which
    // reading takes as empty without deciphering it.
    const bool written = settings.WriteProfileString(kSettings, kServerName, config.strServerName) &&
                         settings.WriteProfileString(kSettings, kDBName, config.strDBName) &&
                         settings.WriteProfileString(kSettings, kDBUserName, config.strDBUserName) &&
                         settings.WriteProfileString(kSettings, kDBPassword, stored);
    return written ? StoreOutcome::Stored : StoreOutcome::NotWritten;
}

} // namespace service
