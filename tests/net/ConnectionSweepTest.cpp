// The sweep's rules for one connection, judged on a real socket whose peer is there or gone.
#include "net/server/ConnectionSweep.h"

#include <gtest/gtest.h>

#include <sys/socket.h>
#include <unistd.h>

namespace {

using wire::ConnectionSweep;

// Each row gets a fresh socket pair and connection, so no state carries over from one verdict to
// the next.
TEST(ConnectionSweep, AClientGoneWhileHeldBackIsClosedUnlessItsRequestWasAnsweredWhole) {
    struct Row {
        const char* name;
        bool busy;
        bool replyLeft;
        bool peerGone;
        ConnectionSweep::Act act;
    };
    // The first two rows differ only in replyLeft, which turns CloseNow into Keep; the first and
    // third differ only in peerGone, with the same effect.
    const Row rows[] = {
        {"gone while its request is served", true, false, true, ConnectionSweep::Act::CloseNow},
        {"took its whole reply and left before the loop took the worker's result", true, true, true,
         ConnectionSweep::Act::Keep},
        {"waits for its reply", true, false, false, ConnectionSweep::Act::Keep},
        {"answered whole, still there", true, true, false, ConnectionSweep::Act::Keep},
    };
    const wire::HostLimits limits;
    const ConnectionSweep rules(limits);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        int pair[2];
        ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
        wire::HostConnection c(1u << 20);
        c.socket = std::make_unique<net::AsyncSocket>(net::Socket(pair[0]));
        const auto now = std::chrono::steady_clock::now();
        // Every time equals the now given to Judge, so each age is zero and no elapsed time can
        // decide the verdict.
        c.connectedAt = c.lastByte = c.lastDone = c.frameSince = now;
        c.framed = true;
        c.busy = row.busy;
        c.control = std::make_shared<wire::RequestControl>();
        if (row.replyLeft) {
            c.control->ReplyLeaving();
        }
        // Closed before Judge, so that the socket in c already has no peer when it is judged.
        if (row.peerGone) {
            ::close(pair[1]);
        }
        EXPECT_EQ(rules.Judge(c, now).act, row.act);
        // A peer that stays must outlive Judge; the condition keeps pair[1] from being closed
        // twice.
        if (!row.peerGone) {
            ::close(pair[1]);
        }
    }
}

} // namespace
