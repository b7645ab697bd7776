// The service's own limits as its settings give them: a positive number is taken, anything else leaves
// the default.
#include "platform/sys/SettingsStore.h"
#include "server/ServiceConfig.h"
#include "tests/server/ServerTestSupport.h"

namespace {

class ServiceConfigTest : public ServerTest {};

TEST_F(ServiceConfigTest, ConnectionAndReplyLimitsComeFromTheSettings) {
    struct Case {
        const char* name;
        int maxConnections;
        int perAddress;
        int unsent;
        std::size_t expectedConnections;
        std::size_t expectedPerAddress;
        std::size_t expectedUnsent;
    } cases[] = {
        {"defaults", 0, 0, 0, 256, 32, 256u << 20},
        {"set", 40, 100, 64 << 20, 40, 100, 64u << 20},
        {"not positive", -5, -1, -1, 256, 32, 256u << 20},
    };
    for (const Case& c : cases) {
        const std::filesystem::path file = m_root / (std::string(c.name) + ".conf");
        sys::SettingsStore settings(file.string());
        if (c.maxConnections != 0) {
            settings.WriteProfileInt(service::kSettings, service::kMaxConnections, c.maxConnections);
            settings.WriteProfileInt(service::kSettings, service::kMaxConnectionsPerAddress, c.perAddress);
            settings.WriteProfileInt(service::kSettings, service::kMaxUnsentBytes, c.unsent);
        }
        service::ServiceConfig config;
        std::string error;
        ASSERT_TRUE(service::ReadServiceConfig(settings, m_root.string() + "/", config, error)) << error;
        EXPECT_EQ(config.maxConnections, c.expectedConnections) << c.name;
        EXPECT_EQ(config.maxConnectionsPerAddress, c.expectedPerAddress) << c.name;
        EXPECT_EQ(config.maxUnsentBytes, c.expectedUnsent) << c.name;
    }
}

} // namespace
