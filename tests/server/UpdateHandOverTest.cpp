// The whole update road with the real programs: VELM in network mode connects, receives the signed newer
// program the data service offers, stages it and ends; Nivark puts it in place and starts it.
#include "common/ini/DeploymentSettings.h"
#include "net/update/UpdateImage.h"
#include "tests/server/ServerProcess.h"
#include "tests/server/ServerTestSupport.h"

#include <QElapsedTimer>

namespace {

namespace fs = std::filesystem;

update::Bytes ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return update::Bytes(std::istreambuf_iterator<char>(in), {});
}

class UpdateHandOverTest : public ServerTest {};

TEST_F(UpdateHandOverTest, AnOutdatedClientIsReplacedByTheOfferedProgramAndItRuns) {
    const update::KeyPair pair = update::GenerateKeyPair().value();
    const update::Bytes image = update::SignImage(ReadAll(VELM_STUB_NEWER), pair.privateKey).value();
    ServerProcess server(m_root / "service");
    std::ofstream(server.Folder() / "Component" / "VELM", std::ios::binary)
        .write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    ASSERT_TRUE(server.Start()) << server.Log();

    const fs::path client = m_root / "client";
    fs::create_directories(client / "Temp");
    for (const char* file : {"VELM", "Nivark", "libBrelCrypt.so", "Drapnel.so"}) {
        fs::copy_file(fs::path(VELM_PROGRAM_DIR) / file, client / file);
    }
    const update::Bytes installed = ReadAll(client / "VELM");
    deployment::Settings settings;
    settings.strDbAccessType = "DbSocket";
    std::string error;
    ASSERT_TRUE(deployment::WriteSettingsFile((client / "VELM.ini").string(), settings, error)) << error;
    const fs::path user = m_root / "user";
    fs::create_directories(user / "config" / "VELM");
    fs::create_directories(user / "runtime");
    fs::permissions(user / "runtime", fs::perms::owner_all);
    std::ofstream(user / "config" / "VELM" / "VELM.conf")
        << "[Settings]\nm_strSocketIP=127.0.0.1\nm_iSocketPort=" << server.Port()
        << "\nUpdatePublicKey=" << update::ToHex(pair.publicKey) << "\n";
    const fs::path marker = m_root / "started";

    QProcess velm;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("HOME", QString::fromStdString((user / "home").string()));
    env.insert("XDG_CONFIG_HOME", QString::fromStdString((user / "config").string()));
    env.insert("XDG_RUNTIME_DIR", QString::fromStdString((user / "runtime").string()));
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELM_UNATTENDED", "1");
    env.insert("VELM_STUB_MARKER", QString::fromStdString(marker.string()));
    velm.setProcessEnvironment(env);
    velm.start(QString::fromStdString((client / "VELM").string()), {});
    ASSERT_TRUE(velm.waitForStarted(10000));
    // Generous limits: on a loaded machine the start-up, the download and the hand-over take long.
    ASSERT_TRUE(velm.waitForFinished(90000)) << velm.readAllStandardError().toStdString();
    EXPECT_EQ(velm.exitCode(), 0) << velm.readAllStandardError().toStdString();

    // Nivark waits for the old program, puts the new one in place and starts it.
    QElapsedTimer timer;
    timer.start();
    while (!fs::exists(marker) && timer.elapsed() < 60000) {
        QThread::msleep(100);
    }
    ASSERT_TRUE(fs::exists(marker));
    std::ifstream in(marker);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "4.8.0.0");
    EXPECT_EQ(ReadAll(client / "VELM"), image);
    EXPECT_EQ(ReadAll(client / "VELM.previous"), installed);
    EXPECT_FALSE(fs::exists(client / "Temp" / "VELM"));
}

} // namespace
