// Who the service lets in, serves next and cuts: the rules alone, as scripts of arrivals, requests and
// replies with what each step decides.
#include "net/server/Admission.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

using namespace std::chrono_literals;
using wire::Admission;
using wire::Lane;

constexpr std::size_t kCap = 1000;

// A script of steps separated by blanks; every step moves the clock on a second. After each step the
// waiting requests that may start now are started, and each is written down ("N", with "*" when it may
// hold twice the cap of unsent replies); the other things a step decides are written as well:
//   +N@A    connection N comes from address A
//   ?A      a newcomer from A: "in", "refused" or "evict:N"
//   tN      connection N sends bytes
//   wN lN   N has a request for the workers (w) or the light lane (l): "N." when it is left waiting
//   gN      N's request on the workers has run long
//   dN      N's request is done
//   uN=B    N has B reply bytes unsent
//   sA      a client of A was closed for leaving its replies untaken
//   -N      N goes
//   xT      the clock moves on T seconds and old marks expire
std::string Decide(wire::AdmissionLimits limits, const std::string& script) {
    Admission rules(limits);
    auto now = std::chrono::steady_clock::time_point{} + 1h;
    std::istringstream steps(script);
    std::string step;
    std::string out;
    auto tell = [&](const std::string& what) { out += (out.empty() ? "" : " ") + what; };
    while (steps >> step) {
        now += 1s;
        const char op = step[0];
        const std::string rest = step.substr(1);
        std::optional<Admission::Id> asked;
        switch (op) {
        case '+': {
            const std::size_t at = rest.find('@');
            rules.Add(std::stoull(rest.substr(0, at)), rest.substr(at + 1), now);
            break;
        }
        case '?': {
            const Admission::Arrival arrival = rules.Arrive(rest);
            tell(arrival.overAddressCap ? "refused" : arrival.evict ? "evict:" + std::to_string(*arrival.evict) : "in");
            break;
        }
        case 't':
            rules.Touch(std::stoull(rest), now);
            break;
        case 'w':
        case 'l':
            asked = std::stoull(rest);
            rules.Want(*asked, op == 'w' ? Lane::Database : Lane::Light);
            break;
        case 'g':
            rules.Lengthen(std::stoull(rest));
            break;
        case 'd':
            rules.Done(std::stoull(rest));
            break;
        case 'u': {
            const std::size_t eq = rest.find('=');
            rules.SetUnsent(std::stoull(rest.substr(0, eq)), std::stoull(rest.substr(eq + 1)));
            break;
        }
        case 's':
            rules.MarkSlow(rest, now);
            break;
        case '-':
            rules.Remove(std::stoull(rest));
            break;
        case 'x':
            now += std::chrono::seconds(std::stoi(rest));
            rules.Expire(now);
            break;
        default:
            ADD_FAILURE() << "unknown step " << step;
        }
        while (const std::optional<Admission::Start> start = rules.Next()) {
            tell(std::to_string(start->id) + (start->replyAllowance > kCap ? "*" : ""));
        }
        if (asked && rules.Waiting(*asked)) {
            tell(std::to_string(*asked) + ".");
        }
    }
    return out;
}

wire::AdmissionLimits Limits(std::size_t workers, std::size_t maxWorkers, std::size_t connections = 100,
                             std::size_t perAddress = 100) {
    wire::AdmissionLimits limits;
    limits.workers = workers;
    limits.maxWorkers = maxWorkers;
    limits.maxConnections = connections;
    limits.maxConnectionsPerAddress = perAddress;
    limits.maxUnsentBytes = kCap;
    limits.slowAddressMemory = 60s;
    return limits;
}

struct Case {
    const char* name;
    wire::AdmissionLimits limits;
    const char* script;
    const char* decided;
};

TEST(Admission, Places) {
    const Case cases[] = {
        {"below the caps everyone comes in", Limits(4, 8, 3, 2), "+1@a ?a ?b", "in in"},
        {"over its address's cap a newcomer is refused", Limits(4, 8, 10, 2), "+1@a +2@a ?a ?b", "refused in"},
        {"at the cap the address holding the most gives up its idlest", Limits(4, 8, 3, 3), "+1@a +2@a +3@b t1 ?c",
         "evict:2"},
        {"whatever the idlest is doing", Limits(4, 8, 3, 3), "+1@a +2@a +3@b w1 w2 t2 ?c", "1* 2 evict:1"},
        {"among addresses holding as many, the one idle longest", Limits(4, 8, 4, 3), "+1@a +2@b +3@a +4@b t1 ?c",
         "evict:2"},
        {"a newcomer of the crowded address itself takes its own idlest", Limits(4, 8, 3, 3), "+1@a +2@a +3@b ?a",
         "evict:1"},
        {"gone connections free their places", Limits(4, 8, 2, 2), "+1@a +2@a -1 ?b", "in"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decide(c.limits, c.script), c.decided) << c.name;
    }
}

TEST(Admission, Workers) {
    const Case cases[] = {
        {"one address alone takes every kept worker", Limits(4, 8), "+1@a +2@a +3@a +4@a +5@a w1 w2 w3 w4 w5",
         "1* 2 3 4 5."},
        {"an address with none running gets one more past the kept ones", Limits(4, 8),
         "+1@a +2@a +3@a +4@a +5@b w1 w2 w3 w4 w5", "1* 2 3 4 5*"},
        {"and past the most kept for busy addresses too: long statements elsewhere never keep it waiting", Limits(2, 3),
         "+1@a +2@a +3@b +4@c w1 w2 w3 w4", "1* 2 3* 4*"},
        {"but never past one for each connection there may be", Limits(1, 1, 2), "+1@a +2@b +3@c w1 w2 w3", "1* 2* 3."},
        {"a freed worker goes to the waiting address with the fewest running", Limits(2, 3),
         "+1@a +2@a +3@a +4@b +5@b +6@c w1 w2 w3 w4 w5 w6 d1 d4", "1* 2 3. 4* 5. 6* 5*"},
        {"of one address in the order they came", Limits(1, 1), "+1@a +2@a +3@a w1 w3 w2 d1 d3", "1* 3. 2. 3* 2*"},
        {"the light lane waits for no worker", Limits(1, 1), "+1@a +2@a +3@a w1 l2 w3", "1* 2 3."},
        {"a gone connection's worker stays busy until it is done", Limits(2, 2), "+1@a +2@b +3@b w1 -1 w2 w3 d1",
         "1* 2* 3. 3"},
        {"a waiting request of a gone connection is dropped", Limits(1, 1), "+1@a +2@a +3@a w1 w2 w3 -2 d1",
         "1* 2. 3. 3*"},
        {"a long request leaves its kept worker to the short ones", Limits(2, 6), "+1@a +2@b +3@b +4@b w1 w2 g1 w3 w4",
         "1* 2* 3 4."},
        {"one address's long requests past half the long room keep their kept workers", Limits(2, 10),
         "+1@a +2@a +3@a +4@b +5@b w1 w2 g1 g2 w3 g3 w4 w5", "1* 2 3 4* 5."},
        {"long requests take at most half the workers past the kept ones", Limits(1, 5),
         "+1@a +2@b +3@c +4@c w1 g1 w2 g2 w3 g3 w4", "1* 2* 3* 4."},
        {"a gone long request holds no kept worker either", Limits(2, 6), "+1@b +2@a +3@b w1 w2 g2 -2 w3", "1* 2* 3"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decide(c.limits, c.script), c.decided) << c.name;
    }
}

TEST(Admission, UnsentReplies) {
    const Case cases[] = {
        {"past the cap a busy address waits and a quiet one goes", Limits(4, 8), "+1@a +2@a +3@b u1=1200 w2 w3",
         "2. 3*"},
        {"past twice the cap even a quiet one waits", Limits(4, 8), "+1@a +2@b u1=2100 w2", "2."},
        {"the light lane keeps the same caps", Limits(4, 8), "+1@a +2@a u1=1200 l2", "2."},
        {"once the replies have left the waiting go on, quiet ones first", Limits(4, 8),
         "+1@a +2@a +3@b +4@c u1=2100 w2 w3 w4 u4=1 u1=0", "2. 3. 4. 2* 3* 4"},
        {"an address whose client left its replies untaken is not quiet for a while", Limits(4, 8),
         "+1@a +2@b u2=1200 sa w1 x30 x40", "1. 1*"},
        {"a quiet address may hold twice the cap, a busy one the cap", Limits(4, 8), "+1@a +2@a w1 w2", "1* 2"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Decide(c.limits, c.script), c.decided) << c.name;
    }
}

TEST(Admission, SlowReadersPastTheirShareAreCutSlowestFirst) {
    const Admission rules(Limits(4, 8));
    const auto t0 = std::chrono::steady_clock::time_point{} + 1h;
    using S = Admission::Sending;
    struct Row {
        const char* name;
        std::vector<S> sending;
        std::vector<Admission::Id> cut;
    } rows[] = {
        {"under the cap no one goes", {{1, 900, true, t0}}, {}},
        {"a slow reader past its share goes", {{1, 800, true, t0}, {2, 400, false, t0}}, {1}},
        {"a fast one does not, however much it holds", {{1, 800, false, t0}, {2, 400, false, t0}}, {}},
        {"the one that has taken nothing for longest first, until the rest fit",
         {{1, 600, true, t0 + 2s}, {2, 600, true, t0}, {3, 600, true, t0 + 1s}},
         {2, 3}},
        {"within its share a slow reader stays", {{1, 520, true, t0}, {2, 490, true, t0 + 1s}}, {1}},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(rules.SlowReadersToCut(row.sending), row.cut) << row.name;
    }
}

} // namespace
