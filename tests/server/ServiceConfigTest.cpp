// The service's own limits as its settings give them: a positive number is taken, anything else leaves
// the default.
#include "net/server/ServiceHost.h"
#include "platform/sys/SettingsStore.h"
#include "server/ServiceConfig.h"
#include "server/ServiceSetup.h"
#include "tests/server/ServerTestSupport.h"

namespace {

// Checks the two steps that settings pass through before they bind the service. ReadServiceConfig
// turns a settings file into a ServiceConfig, and ServiceHostLimits then derives the host's limits
// from that, raising a byte cap too low to hold what must fit under it. The first test goes
// through real files under the test's own folder. The later ones fill a ServiceConfig by hand, so
// they need no server or file.
class ServiceConfigTest : public ServerTest {};

TEST_F(ServiceConfigTest, ConnectionRequestAndReplyLimitsComeFromTheSettings) {
    struct Case {
        const char* name;
        // Zero here marks a row that writes no settings at all, so its other inputs are ignored.
        int maxConnections;
        int perAddress;
        int unsent;
        int held;
        int statementSeconds;
        std::size_t expectedConnections;
        std::size_t expectedPerAddress;
        std::size_t expectedUnsent;
        std::size_t expectedHeld;
        std::size_t expectedSeconds;
    } cases[] = {
        {"defaults", 0, 0, 0, 0, 0, 256, 32, 256u << 20, 1u << 30, 60},
        {"set", 40, 100, 64 << 20, 1536 << 20, 5, 40, 100, 64u << 20, 1536u << 20, 5},
        {"not positive", -5, -1, -1, 0, -3, 256, 32, 256u << 20, 1u << 30, 60},
    };
    for (const Case& c : cases) {
        // A file for each case, so that values written for one row cannot reach the next.
        const std::filesystem::path file = m_root / (std::string(c.name) + ".conf");
        sys::SettingsStore settings(file.string());
        // The "defaults" row leaves every key absent, while "not positive" writes -5, -1, -1, 0
        // and -3: an absent key and a useless value must end in the same defaults.
        if (c.maxConnections != 0) {
            EXPECT_TRUE(settings.WriteProfileInt(service::kSettings, service::kMaxConnections, c.maxConnections));
            EXPECT_TRUE(settings.WriteProfileInt(service::kSettings, service::kMaxConnectionsPerAddress, c.perAddress));
            EXPECT_TRUE(settings.WriteProfileInt(service::kSettings, service::kMaxUnsentBytes, c.unsent));
            EXPECT_TRUE(settings.WriteProfileInt(service::kSettings, service::kMaxHeldBytes, c.held));
            EXPECT_TRUE(
                settings.WriteProfileInt(service::kSettings, service::kMaxStatementSeconds, c.statementSeconds));
        }
        service::ServiceConfig config;
        std::string error;
        ASSERT_TRUE(service::ReadServiceConfig(settings, m_root.string() + "/", config, error)) << error;
        EXPECT_EQ(config.maxConnections, c.expectedConnections) << c.name;
        // The "set" row expects 100 per address beside a total of 40: the reader does not cut one
        // limit down to the other.
        EXPECT_EQ(config.maxConnectionsPerAddress, c.expectedPerAddress) << c.name;
        EXPECT_EQ(config.maxUnsentBytes, c.expectedUnsent) << c.name;
        EXPECT_EQ(config.maxHeldBytes, c.expectedHeld) << c.name;
        EXPECT_EQ(config.maxStatementSeconds, c.expectedSeconds) << c.name;
    }
}

// The cap on unsent reply bytes holds the largest reply whole (its frame: a 12-byte header, up to 65535
// bytes of text, 2 CRC bytes); a cap set higher is kept.
TEST(ServiceHostLimits, UnsentCapHoldsTheLargestReply) {
    // 65549 bytes, which a reply's frame may need beyond its binary part.
    constexpr std::size_t kFrameOverhead = 12 + 65535 + 2;
    struct Case {
        const char* name;
        std::size_t maxReply;
        std::size_t maxUnsent;
        std::size_t expectedUnsent;
    } cases[] = {
        {"defaults", service::ServiceConfig{}.maxReplyBytes, service::ServiceConfig{}.maxUnsentBytes,
         service::ServiceConfig{}.maxReplyBytes + kFrameOverhead},
        {"cap below the largest reply", 100u << 20, 10u << 20, (100u << 20) + kFrameOverhead},
        {"cap exactly one byte short", 1u << 20, (1u << 20) + kFrameOverhead - 1, (1u << 20) + kFrameOverhead},
        {"cap above the largest reply", 1u << 20, 64u << 20, 64u << 20},
    };
    for (const Case& c : cases) {
        service::ServiceConfig config;
        config.maxReplyBytes = c.maxReply;
        config.maxUnsentBytes = c.maxUnsent;
        // The larger of the two wins. One byte short, a cap of 1114124 rises to 1048576 + 65549 =
        // 1114125; 64 MiB over a 1 MiB reply stays as set.
        EXPECT_EQ(service::ServiceHostLimits(config).maxUnsentBytes, c.expectedUnsent) << c.name;
    }
}

// The memory account holds the largest request and the unsent cap whole, however low it is set.
TEST(ServiceHostLimits, MemoryAccountHoldsTheLargestRequestAndTheUnsentCap) {
    constexpr std::size_t kFrameOverhead = 12 + 65535 + 2;
    struct Case {
        const char* name;
        std::size_t held;
        std::size_t maxRequest;
        std::size_t expected;
    } cases[] = {
        {"default", service::ServiceConfig{}.maxHeldBytes, service::ServiceConfig{}.maxRequestBytes, 1u << 30},
        {"below the unsent cap", 64u << 20, 16u << 20, (512u << 20) + kFrameOverhead},
        {"below the largest request", 64u << 20, 600u << 20, (600u << 20) + kFrameOverhead},
    };
    for (const Case& c : cases) {
        service::ServiceConfig config;
        // The reply and unsent limits keep their defaults, so the unsent cap as already raised,
        // 512 MiB + 65549, is the floor in each row.
        config.maxHeldBytes = c.held;
        config.maxRequestBytes = c.maxRequest;
        // The largest of three counts: a 600 MiB request with its frame passes that floor and
        // decides, while the default of 1 GiB is above both and stays.
        EXPECT_EQ(service::ServiceHostLimits(config).maxHeldBytes, c.expected) << c.name;
    }
}

} // namespace
