#pragma once

#include "tests/server/SanitizerSlower.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QThread>

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

// A real VELMServer, headless, in a program folder of the test's own (staged from the build's: the
// program, the encryption library, VELM.ini and the empty database), with its own settings and runtime
// folders, listening on a free loopback port.
class ServerProcess {
public:
    // The user's folders (settings, runtime) lie in userRoot, which another instance may share.
    explicit ServerProcess(std::filesystem::path root, std::filesystem::path userRoot = {})
        : m_root(std::move(root)), m_user(userRoot.empty() ? m_root : std::move(userRoot)) {
        namespace fs = std::filesystem;
        fs::create_directories(Folder() / "data");
        fs::create_directories(Folder() / "Component");
        fs::create_directories(m_user / "config" / "VELM");
        fs::create_directories(m_user / "runtime");
        ::chmod((m_user / "runtime").c_str(), 0700);
        for (const char* file : {"VELMServer", "libBrelCrypt.so", "VELM.ini"}) {
            fs::copy_file(fs::path(VELM_PROGRAM_DIR) / file, Folder() / file, fs::copy_options::overwrite_existing);
        }
        fs::copy_file(fs::path(VELM_PROGRAM_DIR) / "data" / "TORVANData.db", Folder() / "data" / "TORVANData.db",
                      fs::copy_options::overwrite_existing);
    }
    ~ServerProcess() { Stop(); }
    ServerProcess(const ServerProcess&) = delete;
    ServerProcess& operator=(const ServerProcess&) = delete;

    std::filesystem::path Folder() const { return m_shared.empty() ? m_root / "server" : m_shared; }
    // Runs the program folder of another service (its database file included) instead of its own.
    void ShareFolder(std::filesystem::path folder) { m_shared = std::move(folder); }
    std::filesystem::path SettingsFile() const { return m_user / "config" / "VELM" / "VELMServer.conf"; }
    int Port() const { return m_port; }
    // What the service has logged so far (it writes its log to a file, so that a test busy with its clients
    // never stalls it on a full pipe).
    std::string Log() const {
        std::ifstream in(LogFile(), std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    std::filesystem::path LogFile() const { return m_root / "service.log"; }

    // Sets a key (again: the new value replaces the old, for the next start).
    void AddSetting(const std::string& key, const std::string& value) {
        const auto same =
            std::find_if(m_settings.begin(), m_settings.end(), [&](const auto& s) { return s.first == key; });
        if (same != m_settings.end()) {
            same->second = value;
        } else {
            m_settings.emplace_back(key, value);
        }
        std::ofstream out(SettingsFile(), std::ios::trunc);
        out << "[Settings]\n";
        for (const auto& [k, v] : m_settings) {
            out << k << "=" << v << "\n";
        }
    }

    QProcessEnvironment Environment() const {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("HOME", QString::fromStdString((m_user / "home").string()));
        env.insert("XDG_CONFIG_HOME", QString::fromStdString((m_user / "config").string()));
        env.insert("XDG_RUNTIME_DIR", QString::fromStdString((m_user / "runtime").string()));
        env.remove("XDG_CACHE_HOME"); // the user's caches lie in the home folder above
        env.remove("DISPLAY");
        return env;
    }

    // A resource limit (setrlimit) the service starts under.
    void LimitResource(int resource, rlim_t value) { m_limits.emplace_back(resource, value); }
    qint64 Pid() const { return m_process.processId(); }

    // Starts the service and waits for the line that names its port; false when it ends or stays silent.
    bool Start(int port = 0) {
        m_process.setProcessEnvironment(Environment());
        m_process.setChildProcessModifier([limits = m_limits] {
            for (const auto& [resource, value] : limits) {
                const rlimit limit{value, value};
                ::setrlimit(resource, &limit);
            }
        });
        m_process.setStandardErrorFile(QString::fromStdString(LogFile().string()), QIODevice::Append);
        m_process.start(QString::fromStdString((Folder() / "VELMServer").string()),
                        {"--headless", "--address", "127.0.0.1", "--port", QString::number(port)});
        if (!m_process.waitForStarted(10000 * kSanitizerSlower)) {
            return false;
        }
        std::string out;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20 * kSanitizerSlower);
        while (std::chrono::steady_clock::now() < deadline) {
            m_process.waitForReadyRead(100);
            out += m_process.readAllStandardOutput().toStdString();
            const std::size_t at = out.find("listening on 127.0.0.1:");
            if (at != std::string::npos && out.find('\n', at) != std::string::npos) {
                m_port = std::stoi(out.substr(at + 23));
                return true;
            }
            if (m_process.state() == QProcess::NotRunning) {
                m_process.waitForFinished(1000);
                break;
            }
        }
        return false;
    }

    // Ends the service as its unit does (SIGTERM); its exit code. Under the sanitizer on a busy machine the
    // threads of a few hundred interrupted statements take more than ten seconds to end.
    int Stop() {
        if (m_process.state() == QProcess::NotRunning) {
            return m_process.exitCode();
        }
        m_process.terminate();
        if (!m_process.waitForFinished(10000 * kSanitizerSlower)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
        return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1;
    }

    // Ends the service as a crash or the kernel would (SIGKILL): nothing of it runs on the way out.
    void Kill() {
        m_process.kill();
        m_process.waitForFinished(10000);
    }

    bool IsRunning() const { return m_process.state() != QProcess::NotRunning; }
    int ExitCode() const { return m_process.exitCode(); }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_user;
    std::filesystem::path m_shared;
    QProcess m_process;
    int m_port = 0;
    std::vector<std::pair<std::string, std::string>> m_settings;
    std::vector<std::pair<int, rlim_t>> m_limits;
};
