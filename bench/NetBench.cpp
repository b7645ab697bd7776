// The data service against its anchors, in the same run and in turns, so that both meet the same load of
// the machine: 1,000 small requests through a real VELMServer (headless, loopback) against the same
// statements on bare sqlite3 plus the same frames through a bare loopback echo; prints the ratio (target:
// at most 3x). Then the load, 50 clients with 1,000 requests each and 200 clients with 1,000 each, in
// turns, every reply counted and matched to its request (any loss fails the run): prints the cost per
// request of each and their ratio (target: at most 1.25, the cost of a request does not grow with the
// clients). Then 200 clients with 1,000 mixed requests each, alone and beside clients that misbehave, in
// turns (long statements from one address and from three, connections that send nothing, stay idle or only
// ask for the update now and then, unfinished long frames, a frame that trickles, readers that never read):
// nothing may be lost, and the 99th percentile of the answer times beside them against alone is printed
// (target: at most 3x). Last, long replies taken in reads of 64 KiB as the client takes them (the buffer grows with
// the bytes: the copying stays linear). And four clerks storing scanned archives of 300 pages (146.5 MiB
// each) through a service of its own as VELM stores them (a store refused for load is sent again after a
// wait), side by side against one after another, two turns of each in both orders (all stored; target: at most
// 1.5x), with the 99th percentile of "210"
// answered meanwhile (target: at most 50 ms) and the service's peak memory against its memory account's bound. Last,
// the attacks on its memory at once (the zeroblob loop, records stored, unread binary parts on long statements): its
// peak against its bound. And the header bomb (headers declaring 250 MiB closed at once, partial frames closed):
// its peak against the same bound; and the database's log beside overlapping long readers and a clerk storing
// records: its peak (target: at most 256 MiB). A request that fails is told on the error stream as it fails (which one,
// when, and its reply, or how it went without one), and so is each store sent again.
#include "tests/common/system/ProcStatus.h"
#include "bench/BenchSetup.h"
#include "bench/BenchTiming.h"
#include "bench/HeadlessService.h"
#include "common/db/RequestFields.h"
#include "common/db/RecordRows.h"
#include "net/channel/CDataChannel.h"
#include "net/wire/FrameBytes.h"
#include "net/wire/FrameParser.h"
#include "net/wire/RecordRequest.h"
#include "net/wire/Message.h"
#include "platform/net/Socket.h"
#include "platform/text/Gbk.h"

#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <signal.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr int kRequests = 1000;
constexpr int kLoadClients = 50;
constexpr int kLoadRequests = 1000;
constexpr int kMixedClients = 200;
constexpr int kMixedRequests = 1000;
// The load alone and beside the misbehaving clients, in turns; the best of each.
constexpr int kMixedTurns = 5;
constexpr int kPages = 150;

std::string Statement(int i) {
    return "select mc from ad01 where id='u" + std::to_string(i % 10) + "'";
}

// The program folder whose service is measured: this build's, or another build's named by
// VELM_BENCH_PROGRAM_DIR (to measure two builds in turns on the same machine).
fs::path ProgramDir() {
    const char* other = std::getenv("VELM_BENCH_PROGRAM_DIR");
    return other != nullptr && *other != 0 ? fs::path(other) : fs::path(VELM_PROGRAM_DIR);
}

// A VELMServer of its own: program folder, settings and runtime folders in a temporary folder.
class Service {
public:
    Service() {
        std::string pattern = (fs::temp_directory_path() / "velm-bench-net-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        m_root = pattern;
        bench::LayOutService(ProgramDir(), m_root);
        // The load's clients all come from loopback: more than the service lets one address hold by default.
        fs::create_directories(m_root / "config" / "VELM");
        // The misbehaving ones come from addresses of their own; a statement's time is kept short so that the
        // run does not take minutes.
        std::ofstream(m_root / "config" / "VELM" / "VELMServer.conf")
            << "[Settings]\nMaxConnectionsPerAddress=" << kMixedClients + 10 << "\nMaxConnections=900\n"
            << "MaxStatementSeconds=2\n";
        Seed();
        m_service = bench::StartHeadlessService(m_root);
        if (m_service.port == 0) {
            std::fprintf(stderr, "VELMServer did not start\n");
            std::abort();
        }
    }
    ~Service() {
        bench::StopHeadlessService(m_service);
        fs::remove_all(m_root);
    }

    int Port() const { return m_service.port; }
    std::string DatabasePath() const { return bench::ServiceDatabase(m_root).string(); }
    // The anchor's copy of the seeded file: the service keeps its own file from every other program.
    std::string AnchorDatabasePath() const { return (m_root / "anchor.db").string(); }

private:
    void Seed() const {
        sqlite3* db = nullptr;
        sqlite3_open(DatabasePath().c_str(), &db);
        for (int i = 0; i < 10; ++i) {
            const std::string sql = "insert into AD01 (ID,MC,PID,LX,XH) values ('u" + std::to_string(i) + "','单位" +
                                    std::to_string(i) + "','',0," + std::to_string(i) + ")";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        for (int i = 0; i < kPages; ++i) {
            const std::string sql = "insert into AD03 (RID,WID,PID,ID,WJM,BZ,LRR,WJDX,RQ,LX) values "
                                    "('R','W','P','" +
                                    std::to_string(i) + "','page','','admin','1','2024-01-01',1)";
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        }
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);
        fs::copy_file(DatabasePath(), AnchorDatabasePath());
    }

    fs::path m_root;
    bench::HeadlessService m_service;
};

Service& TheService() {
    static Service service;
    return service;
}

// A blocking connection from the loopback address (the service tells clients apart by address), with a
// receive buffer of the size when it is not 0.
net::Socket ConnectFrom(const std::string& source, int port, int receiveBuffer = 0) {
    net::Socket socket(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0));
    sockaddr_in from{};
    from.sin_family = AF_INET;
    ::inet_pton(AF_INET, source.c_str(), &from.sin_addr);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(static_cast<std::uint16_t>(port));
    ::inet_pton(AF_INET, "127.0.0.1", &to.sin_addr);
    if (receiveBuffer > 0) {
        ::setsockopt(socket.Fd(), SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    // A peer that does not read must not hold a misbehaving client's thread for ever.
    timeval limit{1, 0};
    ::setsockopt(socket.Fd(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    if (::bind(socket.Fd(), reinterpret_cast<sockaddr*>(&from), sizeof from) != 0 ||
        ::connect(socket.Fd(), reinterpret_cast<sockaddr*>(&to), sizeof to) != 0) {
        return {};
    }
    return socket;
}

// One connection that asks and waits as the main program does.
class Client {
public:
    explicit Client(int port) : m_socket(net::ConnectTcp("127.0.0.1", port, 2000ms)) {
        net::SetNonBlocking(m_socket.Fd(), false);
        // A reply that does not come within the client's own wait counts as lost instead of hanging the run.
        timeval wait{40, 0};
        ::setsockopt(m_socket.Fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    }
    Client(int port, const std::string& from) : m_socket(ConnectFrom(from, port)) {}
    std::string Ask(const std::string& sql, int command = wire::kQueryValue) {
        std::string error;
        const std::optional<wire::Bytes> frame = wire::EncodeMessage({command, sql, {}}, error);
        Write(*frame);
        for (;;) {
            if (std::optional<wire::FrameParser::Event> event = m_parser.Next()) {
                wire::Message reply;
                wire::DecodeMessage(event->text, std::move(event->binary), reply);
                return reply.argument;
            }
            std::uint8_t buffer[65536];
            const long n = net::ReadSome(m_socket.Fd(), buffer, sizeof buffer);
            if (n <= 0) {
                return "<lost>";
            }
            m_parser.Feed(buffer, static_cast<std::size_t>(n));
        }
    }
    void Write(const wire::Bytes& bytes) const {
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            const long n = net::WriteSome(m_socket.Fd(), bytes.data() + sent, bytes.size() - sent);
            if (n <= 0) {
                return;
            }
            sent += static_cast<std::size_t>(n);
        }
    }
    int Fd() const { return m_socket.Fd(); }

private:
    net::Socket m_socket;
    wire::FrameParser m_parser{1u << 20};
};

double g_service = 0;
double g_anchors = 0;

double ServiceMs(Client& client) {
    return bench::Milliseconds([&] {
        for (int i = 0; i < kRequests; ++i) {
            benchmark::DoNotOptimize(client.Ask(Statement(i)));
        }
    });
}

double SqliteMs(sqlite3* db) {
    int answered = 0;
    const double ms = bench::Milliseconds([&] {
        for (int i = 0; i < kRequests; ++i) {
            sqlite3_stmt* stmt = nullptr;
            const std::string sql = Statement(i);
            sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
            if (sqlite3_step(stmt) == SQLITE_ROW) {
                benchmark::DoNotOptimize(std::string(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0))));
                ++answered;
            }
            sqlite3_finalize(stmt);
        }
    });
    // An anchor that was refused its rows would be timed doing nothing.
    bench::Require(answered == kRequests);
    return ms;
}

// The same frames through a bare loopback echo.
class Echo {
public:
    Echo() {
        net::ListenFailure failure{};
        m_listener = net::ListenTcp("127.0.0.1", 0, 4, failure);
        const int port = net::LocalPort(m_listener.Fd());
        m_thread = std::thread([this] {
            net::WaitReadable(m_listener.Fd(), 5000ms);
            net::Socket peer = net::AcceptTcp(m_listener);
            net::SetNonBlocking(peer.Fd(), false);
            std::uint8_t buffer[65536];
            for (;;) {
                const long n = net::ReadSome(peer.Fd(), buffer, sizeof buffer);
                if (n <= 0) {
                    return;
                }
                long sent = 0;
                while (sent < n) {
                    const long w = net::WriteSome(peer.Fd(), buffer + sent, static_cast<std::size_t>(n - sent));
                    if (w <= 0) {
                        return;
                    }
                    sent += w;
                }
            }
        });
        m_client = std::make_unique<Client>(port);
    }
    ~Echo() {
        m_client.reset();
        m_thread.join();
    }
    double Ms() {
        return bench::Milliseconds([&] {
            for (int i = 0; i < kRequests; ++i) {
                std::string error;
                const wire::Bytes frame = *wire::EncodeMessage({wire::kQueryValue, Statement(i), {}}, error);
                m_client->Write(frame);
                wire::FrameParser parser(1u << 20);
                std::uint8_t buffer[65536];
                while (!parser.Next()) {
                    const long n = net::ReadSome(m_client->Fd(), buffer, sizeof buffer);
                    if (n <= 0) {
                        break;
                    }
                    parser.Feed(buffer, static_cast<std::size_t>(n));
                }
            }
        });
    }

private:
    net::Socket m_listener;
    std::thread m_thread;
    std::unique_ptr<Client> m_client;
};

// The service and its anchors in turns: a run of 1,000 through the service, then 1,000 on bare sqlite3 and
// through the echo, again and again; the best of each.
void BM_ServiceAgainstAnchors(benchmark::State& state) {
    Client client(TheService().Port());
    sqlite3* db = nullptr;
    bench::Require(sqlite3_open_v2(TheService().AnchorDatabasePath().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) ==
                   SQLITE_OK);
    Echo echo;
    for (auto _ : state) {
        const auto [service, anchors] =
            bench::BestInTurns([&] { return ServiceMs(client); }, [&] { return SqliteMs(db) + echo.Ms(); }, 5);
        g_service = service;
        g_anchors = anchors;
        state.counters["service_ms"] = service;
        state.counters["anchors_ms"] = anchors;
    }
    sqlite3_close(db);
}

// Clients of one address with their requests each, all at once; the wall-clock time, or a negative one
// when a reply was lost or did not match its request.
double LoadMs(int clients, int requests) {
    std::atomic<int> matched{0};
    const double ms = bench::Milliseconds([&] {
        std::vector<std::thread> threads;
        for (int c = 0; c < clients; ++c) {
            threads.emplace_back([&, c] {
                Client client(TheService().Port());
                for (int r = 0; r < requests; ++r) {
                    const std::string value = std::to_string(c) + "-" + std::to_string(r);
                    if (client.Ask("select '" + value + "' from as01") == value) {
                        ++matched;
                    }
                }
            });
        }
        for (std::thread& t : threads) {
            t.join();
        }
    });
    return matched.load() == clients * requests ? ms : -1;
}

double g_perRequest50 = 0;
double g_perRequest200 = 0;

// 50 and 200 clients of 1,000 requests each, in turns: the cost of a request, in microseconds of the
// whole run per request served.
void BM_Load(benchmark::State& state) {
    for (auto _ : state) {
        bool lost = false;
        const auto run = [&](int clients) {
            const double ms = LoadMs(clients, kLoadRequests);
            lost = lost || ms < 0;
            return ms < 0 ? 1e12 : ms;
        };
        const auto [few, many] =
            bench::BestInTurns([&] { return run(kLoadClients); }, [&] { return run(kMixedClients); }, 3);
        g_perRequest50 = few * 1000 / (kLoadClients * kLoadRequests);
        g_perRequest200 = many * 1000 / (kMixedClients * kLoadRequests);
        state.counters["us_per_request_50"] = g_perRequest50;
        state.counters["us_per_request_200"] = g_perRequest200;
        if (lost) {
            state.SkipWithError("replies were lost or mismatched");
        }
    }
}

// Clients that misbehave in the ways the service must shrug off, each on an address of its own, until told
// to stop.
class Misbehaving {
public:
    explicit Misbehaving(int port) : m_port(port) {
        m_threads.emplace_back([this] { LongStatements(); });
        // Long statements from three addresses, six connections from the first and one from each other,
        // each sent again as soon as it is answered.
        for (int i = 0; i < 8; ++i) {
            m_threads.emplace_back(
                [this, i] { LongStatementsAgain("127.0.0." + std::to_string(i < 6 ? 51 : 46 + i)); });
        }
        m_threads.emplace_back([this] { Heartbeats(); });
        m_threads.emplace_back([this] { Silent(); });
        m_threads.emplace_back([this] { Idle(); });
        for (int i = 0; i < 4; ++i) {
            m_threads.emplace_back([this, i] { UnfinishedFrame(i); });
            m_threads.emplace_back([this, i] { NeverReads(i); });
        }
        m_threads.emplace_back([this] { Trickle(); });
    }
    ~Misbehaving() {
        m_stop = true;
        for (std::thread& t : m_threads) {
            t.join();
        }
    }

private:
    // One statement that runs past its time every 10 seconds: it holds one worker and its own connection
    // to the database for the statement time.
    void LongStatements() {
        while (!m_stop) {
            Client client(m_port, "127.0.0.50");
            client.Ask("select count(*) from AD03 a, AD03 b, AD03 c, AD03 d, AD03 e");
            Wait(10s);
        }
    }
    void LongStatementsAgain(const std::string& from) {
        while (!m_stop) {
            Client client(m_port, from);
            client.Ask("select count(*) from AD03 a, AD03 b, AD03 c, AD03 d, AD03 e");
        }
    }
    // Eight addresses holding 32 connections each that ask only for the update, one every 45 seconds.
    void Heartbeats() {
        std::vector<std::unique_ptr<Client>> held;
        for (int a = 0; a < 8; ++a) {
            for (int i = 0; i < 32; ++i) {
                held.push_back(std::make_unique<Client>(m_port, "127.0.0." + std::to_string(110 + a)));
            }
        }
        while (!m_stop) {
            for (const std::unique_ptr<Client>& client : held) {
                if (!m_stop) {
                    client->Ask("0.0.0.1", wire::kRequestUpdate);
                }
            }
            Wait(45s);
        }
    }
    void Silent() {
        std::vector<net::Socket> held;
        for (int a = 0; a < 4; ++a) {
            for (int i = 0; i < 32; ++i) {
                held.push_back(ConnectFrom("127.0.0." + std::to_string(60 + a), m_port));
            }
        }
        Wait();
    }
    void Idle() {
        std::vector<std::unique_ptr<Client>> held;
        for (int i = 0; i < 100; ++i) {
            held.push_back(std::make_unique<Client>(m_port, "127.0.0." + std::to_string(70 + i % 4)));
            held.back()->Ask("0.0.0.1", wire::kRequestUpdate);
        }
        Wait();
    }
    void UnfinishedFrame(int i) {
        const std::string from = "127.0.0." + std::to_string(80 + i);
        while (!m_stop) {
            net::Socket s = ConnectFrom(from, m_port);
            const std::uint32_t claimed = 79u << 20;
            const wire::Bytes head = {'M',
                                      'E',
                                      'R',
                                      'Q',
                                      'A',
                                      'T',
                                      0,
                                      5,
                                      static_cast<std::uint8_t>(claimed >> 24),
                                      static_cast<std::uint8_t>(claimed >> 16),
                                      0,
                                      0};
            const wire::Bytes chunk(1u << 20, 'u');
            bool open = net::WriteSome(s.Fd(), head.data(), head.size()) > 0;
            // Writes the service does not take time out and are tried again.
            for (int mib = 0; open && mib < 40 && !m_stop; ++mib) {
                open = net::WriteSome(s.Fd(), chunk.data(), chunk.size()) != net::kIoError;
            }
            Wait(open ? 5s : 100ms);
        }
    }
    void NeverReads(int i) {
        net::Socket s = ConnectFrom("127.0.0." + std::to_string(90 + i), m_port, 4096);
        std::string error;
        const wire::Bytes frame = *wire::EncodeMessage({wire::kOpenRecordset, "select * from AD03", {}}, error);
        while (!m_stop && net::WriteSome(s.Fd(), frame.data(), frame.size()) != net::kIoError) {
            std::this_thread::sleep_for(50ms);
        }
        Wait();
    }
    void Trickle() {
        net::Socket s = ConnectFrom("127.0.0.100", m_port);
        const wire::Bytes frame = *wire::BuildFrame("206|" + std::string(2000, 'x'));
        for (std::size_t at = 0; at < frame.size() && !m_stop; ++at) {
            net::WriteSome(s.Fd(), frame.data() + at, 1);
            std::this_thread::sleep_for(200ms);
        }
    }
    void Wait(std::chrono::milliseconds most = std::chrono::hours(1)) {
        const auto until = std::chrono::steady_clock::now() + most;
        while (!m_stop && std::chrono::steady_clock::now() < until) {
            std::this_thread::sleep_for(20ms);
        }
    }

    int m_port;
    std::atomic<bool> m_stop{false};
    std::vector<std::thread> m_threads;
};

// The 99th percentile of the answer times of 200 clients with 1,000 mixed requests each, in milliseconds;
// lost or wrong answers are added to the count.
double MixedLoadP99(int port, int& wrong) {
    std::atomic<int> bad{0};
    std::vector<std::vector<double>> times(kMixedClients);
    std::vector<std::thread> clients;
    for (int c = 0; c < kMixedClients; ++c) {
        clients.emplace_back([&, c] {
            Client client(port);
            times[static_cast<std::size_t>(c)].reserve(kMixedRequests);
            for (int r = 0; r < kMixedRequests; ++r) {
                const auto start = std::chrono::steady_clock::now();
                bool right = false;
                if (r % 10 == 0) {
                    right = client.Ask("0.0.0.1", wire::kRequestUpdate) == "0";
                } else if (r % 10 == 1) {
                    right = client.Ask("select * from AD01", wire::kOpenRecordset) == "1";
                } else {
                    const std::string value = std::to_string(c) + "-" + std::to_string(r);
                    right = client.Ask("select '" + value + "' from as01") == value;
                }
                times[static_cast<std::size_t>(c)].push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
                bad += right ? 0 : 1;
            }
        });
    }
    for (std::thread& t : clients) {
        t.join();
    }
    std::vector<double> all;
    for (const std::vector<double>& t : times) {
        all.insert(all.end(), t.begin(), t.end());
    }
    std::sort(all.begin(), all.end());
    wrong += bad.load();
    return all.empty() ? 0 : all[all.size() * 99 / 100];
}

double g_aloneP99 = 0;
double g_besideP99 = 0;

void BM_MixedLoadBesideMisbehaving(benchmark::State& state) {
    const int port = TheService().Port();
    for (auto _ : state) {
        int wrongAlone = 0;
        int wrongBeside = 0;
        const auto alone = [&] { return MixedLoadP99(port, wrongAlone); };
        const auto beside = [&] {
            Misbehaving others(port);
            std::this_thread::sleep_for(1s); // they are in place before the load starts
            return MixedLoadP99(port, wrongBeside);
        };
        std::tie(g_aloneP99, g_besideP99) = bench::BestInTurns(alone, beside, kMixedTurns);
        state.counters["p99_alone_ms"] = g_aloneP99;
        state.counters["p99_beside_ms"] = g_besideP99;
        state.counters["wrong"] = wrongAlone + wrongBeside;
        if (wrongAlone + wrongBeside > 0) {
            state.SkipWithError("answers were lost or wrong");
        }
    }
}

void BM_LongFrameInReads(benchmark::State& state) {
    constexpr std::size_t kRead = 64u << 10;
    const wire::Bytes blob(static_cast<std::size_t>(state.range(0)) << 20, 7);
    const wire::Bytes frame = *wire::BuildFrame("205|1", blob.data(), blob.size());
    for (auto _ : state) {
        wire::FrameParser parser(512u << 20);
        for (std::size_t at = 0; at < frame.size(); at += kRead) {
            parser.Feed(frame.data() + at, std::min(kRead, frame.size() - at));
            while (std::optional<wire::FrameParser::Event> event = parser.Next()) {
                benchmark::DoNotOptimize(event->binary.data());
            }
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * frame.size()));
}

// ---- Four scanned archives stored side by side.

constexpr int kRecordPages = 300;
constexpr std::size_t kRecordPageBytes = 500 * 1024;
constexpr int kClerks = 4;
double g_sideBySide = 0;
double g_oneAfterAnother = 0;
double g_probeP99 = 0;
double g_peakMiB = 0;

// The frame of a record of 300 pages, its pages shared between the clerks' frames (the bench holds them once).
wire::FrameBytes RecordFrame(const std::string& wid, const std::shared_ptr<const wire::Bytes>& page) {
    RecordRows rows;
    rows.record = {{{"WID", wid}, {"RID", "P1"}, {"WJM", "scan"}, {"LRR", "admin"}, {"ZT", "0"}, {"LX", "1"}},
                   std::make_shared<const wire::Bytes>(wire::Bytes(1000, 'd'))};
    for (int i = 0; i < kRecordPages; ++i) {
        const std::string id = wid + "-F" + std::to_string(i);
        rows.arrFiles.push_back({{{"RID", "P1"},
                                  {"WID", wid},
                                  {"PID", "PAGE"},
                                  {"ID", id},
                                  {"WJM", id + ".jpg"},
                                  {"BZ", ""},
                                  {"LRR", "admin"},
                                  {"WJDX", std::to_string(kRecordPageBytes)},
                                  {"RQ", "2024-05-06"}},
                                 page});
    }
    return *wire::BuildFrame("214|" + std::to_string(wire::kProtocolVersion), *wire::EncodeRecordParts(rows));
}

// A blocking connection from the address whose sends wait as long as the service does not read (its
// memory account has no room yet) and whose reads wait up to the time given.
net::Socket Clerk(int port, const std::string& address, std::chrono::seconds replyWait) {
    net::Socket s = ConnectFrom(address, port);
    timeval none{0, 0};
    ::setsockopt(s.Fd(), SOL_SOCKET, SO_SNDTIMEO, &none, sizeof none);
    timeval wait{static_cast<time_t>(replyWait.count()), 0};
    ::setsockopt(s.Fd(), SOL_SOCKET, SO_RCVTIMEO, &wait, sizeof wait);
    return s;
}

// What became of a request: the text of its reply (UTF-8), or how it went without one.
struct Outcome {
    std::optional<std::string> reply;
    std::string failure; // without a reply: the service closed the connection, no reply in time, ...

    bool Is(const std::string& text) const { return reply == text; }
    std::string Describe() const { return reply ? "\"" + *reply + "\"" : "<" + failure + ">"; }
};

// Why a receive or a send on a blocking socket with time limits ended without its bytes.
std::string SocketFailure(long result, int error, const char* doing) {
    if (result == 0) {
        return std::string("the service closed the connection while ") + doing;
    }
    if (error == EAGAIN || error == EWOULDBLOCK) {
        return std::string("timed out while ") + doing;
    }
    return std::string(doing) + " failed: " + std::strerror(error);
}

// The next reply on the connection, or how it broke off or did not come in time.
Outcome NextReply(int fd, wire::FrameParser& parser) {
    for (;;) {
        if (std::optional<wire::FrameParser::Event> event = parser.Next()) {
            return {text::GbkToUtf8(event->text).value_or(event->text), {}};
        }
        std::uint8_t buffer[65536];
        const long n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n <= 0) {
            return {std::nullopt, SocketFailure(n, errno, "waiting for the reply")};
        }
        parser.Feed(buffer, static_cast<std::size_t>(n));
    }
}

// The failures of a run and the requests sent again, each told on the error stream as it comes (which
// request, when, and what became of it); the first is the run's error.
class RunLog {
public:
    RunLog() : m_start(std::chrono::steady_clock::now()) {}
    void Failed(const std::string& who, const Outcome& outcome) { Tell(who, outcome, true); }
    void SentAgain(const std::string& who, const Outcome& outcome) { Tell(who, outcome, false); }
    int Failures() const { return m_failures.load(); }
    int Resent() const { return m_resent.load(); }
    std::string First() const {
        const std::lock_guard<std::mutex> hold(m_lock);
        return m_first;
    }

private:
    void Tell(const std::string& who, const Outcome& outcome, bool failed) {
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - m_start).count();
        const std::string line = who + ": " + outcome.Describe() + (failed ? "" : ", sent again");
        std::fprintf(stderr, "[%.1f s] %s\n", seconds, line.c_str());
        ++(failed ? m_failures : m_resent);
        const std::lock_guard<std::mutex> hold(m_lock);
        if (failed && m_first.empty()) {
            m_first = line;
        }
    }

    std::chrono::steady_clock::time_point m_start;
    std::atomic<int> m_failures{0};
    std::atomic<int> m_resent{0};
    mutable std::mutex m_lock;
    std::string m_first;
};

// Sends the record on a connection of its own and waits for its reply.
Outcome StoreRecordOnce(int port, const std::string& address, const wire::FrameBytes& frame) {
    net::Socket s = Clerk(port, address, 600s);
    for (std::size_t sent = 0; sent < frame.Size();) {
        const auto [piece, left] = frame.From(sent);
        const long n = ::send(s.Fd(), piece, left, MSG_NOSIGNAL);
        if (n <= 0) {
            return {std::nullopt, SocketFailure(n, errno, "sending the record") + " (" + std::to_string(sent >> 20) +
                                      " of " + std::to_string(frame.Size() >> 20) + " MiB sent)"};
        }
        sent += static_cast<std::size_t>(n);
    }
    wire::FrameParser parser(1u << 20);
    return NextReply(s.Fd(), parser);
}

// Stores the record as VELM does: a store refused for the service's load goes again after a wait that
// doubles each time, as often as VELM sends it. The last outcome.
Outcome StoreRecordAsVelm(int port, const std::string& address, const wire::FrameBytes& frame, const std::string& who,
                          RunLog& log) {
    std::chrono::milliseconds backOff = CDataChannel::kStoreBackOff;
    for (int attempt = 1;; ++attempt) {
        Outcome outcome = StoreRecordOnce(port, address, frame);
        const std::string reply = outcome.reply.value_or("");
        const std::string argument = reply.size() > 4 ? reply.substr(4) : std::string();
        if (attempt >= CDataChannel::kStoreTries || !wire::RefusedForLoad(argument)) {
            return outcome;
        }
        log.SentAgain(who + ", try " + std::to_string(attempt), outcome);
        std::this_thread::sleep_for(backOff);
        backOff *= 2;
    }
}

// True when the record was stored; what became of it otherwise is logged.
bool StoreRecord(int port, const std::string& address, const wire::FrameBytes& frame, const std::string& who,
                 RunLog& log) {
    const Outcome outcome = StoreRecordAsVelm(port, address, frame, who + " from " + address, log);
    if (!outcome.Is("215|1")) {
        log.Failed(who + " from " + address, outcome);
        return false;
    }
    return true;
}

// Whether a reply is the service's refusal for want of memory.
bool RefusedForMemory(const std::string& reply, int command) {
    return reply == std::to_string(command + 1) + "|" + wire::kOutOfMemory;
}

void BM_RecordsSideBySide(benchmark::State& state) {
    const auto page = std::make_shared<const wire::Bytes>(wire::Bytes(kRecordPageBytes, 'p'));
    for (auto _ : state) {
        std::string pattern = (fs::temp_directory_path() / "velm-bench-records-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        const fs::path root = pattern;
        bench::LayOutService(ProgramDir(), root);
        const bench::HeadlessService service = bench::StartHeadlessService(root);
        RunLog log;
        int round = 0;
        const auto oneAfterAnother = [&] {
            const auto start = std::chrono::steady_clock::now();
            for (int i = 0; i < kClerks; ++i) {
                (void)StoreRecord(service.port, "127.0.0." + std::to_string(20 + i),
                                  RecordFrame("S" + std::to_string(round) + "-" + std::to_string(i), page),
                                  "one after another: clerk " + std::to_string(i), log);
            }
            ++round;
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        std::vector<double> probes;
        const auto sideBySide = [&] {
            std::atomic<int> storing{kClerks};
            const auto start = std::chrono::steady_clock::now();
            std::vector<std::thread> clerks;
            for (int i = 0; i < kClerks; ++i) {
                clerks.emplace_back([&, i, tag = round] {
                    (void)StoreRecord(service.port, "127.0.0." + std::to_string(30 + i),
                                      RecordFrame("P" + std::to_string(tag) + "-" + std::to_string(i), page),
                                      "side by side: clerk " + std::to_string(i), log);
                    --storing;
                });
            }
            // A client of its own asks for the update offer all the while.
            net::Socket probe = Clerk(service.port, "127.0.0.99", 30s);
            wire::FrameParser parser(1u << 20);
            for (int asked = 1; storing.load() > 0; ++asked) {
                const auto askedAt = std::chrono::steady_clock::now();
                const std::string who = "side by side: \"210\" probe from 127.0.0.99, request " + std::to_string(asked);
                const wire::Bytes frame = *wire::BuildFrame("210|0.0.0.1");
                const long sent = ::send(probe.Fd(), frame.data(), frame.size(), MSG_NOSIGNAL);
                if (sent != static_cast<long>(frame.size())) {
                    log.Failed(who, {std::nullopt, SocketFailure(sent, errno, "sending the request")});
                    break;
                }
                const Outcome reply = NextReply(probe.Fd(), parser);
                if (!reply.reply || reply.reply->rfind("211|", 0) != 0) {
                    log.Failed(who, reply);
                    break;
                }
                probes.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - askedAt).count());
                std::this_thread::sleep_for(10ms);
            }
            for (std::thread& clerk : clerks) {
                clerk.join();
            }
            ++round;
            return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        };
        std::tie(g_oneAfterAnother, g_sideBySide) = bench::BestInTurnsBothOrders(oneAfterAnother, sideBySide, 2);
        g_peakMiB = static_cast<double>(proctest::StatusBytes(service.pid, "VmHWM")) / (1u << 20);
        bench::StopHeadlessService(service);
        fs::remove_all(root);
        std::sort(probes.begin(), probes.end());
        g_probeP99 = probes.empty() ? 0 : probes[std::min(probes.size() - 1, probes.size() * 99 / 100)];
        state.counters["side_by_side_ms"] = g_sideBySide;
        state.counters["one_after_another_ms"] = g_oneAfterAnother;
        state.counters["p99_210_ms"] = g_probeP99;
        state.counters["peak_MiB"] = g_peakMiB;
        state.counters["sent_again"] = log.Resent();
        if (log.Failures() > 0) {
            state.SkipWithError(("a request failed, the first: " + log.First()).c_str());
        }
    }
}

// The next reply and the size of its binary part, read and dropped as it comes (a reply of 500 MB is not
// kept by the bench); or how it broke off.
std::pair<Outcome, std::size_t> ReplySkippingBinary(int fd) {
    std::vector<std::uint8_t> scratch(1u << 20);
    std::string failure;
    const auto readExactly = [&](std::uint8_t* into, std::size_t size, const char* part) {
        for (std::size_t got = 0; got < size;) {
            const std::size_t want = into != nullptr ? size - got : std::min(scratch.size(), size - got);
            const long n = ::recv(fd, into != nullptr ? into + got : scratch.data(), want, 0);
            if (n <= 0) {
                failure = SocketFailure(n, errno, part) + " (" + std::to_string(got) + " of " + std::to_string(size) +
                          " bytes in)";
                return false;
            }
            got += static_cast<std::size_t>(n);
        }
        return true;
    };
    std::uint8_t header[wire::kHeaderSize];
    if (!readExactly(header, sizeof header, "waiting for the reply")) {
        return {{std::nullopt, failure}, 0};
    }
    const std::size_t textSize = static_cast<std::size_t>(header[6]) << 8 | header[7];
    const std::size_t binarySize = static_cast<std::size_t>(header[8]) << 24 |
                                   static_cast<std::size_t>(header[9]) << 16 |
                                   static_cast<std::size_t>(header[10]) << 8 | header[11];
    std::string text(textSize, '\0');
    std::uint8_t crc[wire::kCrcSize];
    if (!readExactly(reinterpret_cast<std::uint8_t*>(text.data()), textSize, "reading the reply's text") ||
        !readExactly(nullptr, binarySize, "reading the reply's binary part") ||
        !readExactly(crc, sizeof crc, "reading the reply's checksum")) {
        return {{std::nullopt, failure}, binarySize};
    }
    return {{text::GbkToUtf8(text).value_or(text), {}}, binarySize};
}

constexpr int kZeroblobClients = 8;
constexpr int kZeroblobRounds = 3;
constexpr int kPartCarriers = 8;
constexpr std::size_t kUnreadPart = 32u << 20;
// The service's bound: its memory account (MaxHeldBytes, 1 GiB by default) and SQLite's own heap limit
// (the largest reply, 512 MiB, and 64 MiB of caches) over what the program holds before any client comes.
constexpr double kAccountMiB = 1024;
constexpr double kSqliteHeapMiB = 512 + 64;

double g_attackPeakMiB = 0;
double g_attackBaseMiB = 0;
int g_zeroblobWhole = 0;
int g_zeroblobRefused = 0;

// The attacks on the service's memory at once, against a service of its own: eight clients asking for
// `select zeroblob(500000000)` again and again (three rounds each, every reply taken whole), two clerks
// storing records of 300 pages as VELM does, and long statements from eight addresses each carrying a binary part of
// 32 MiB that nothing reads. Every reply is either whole or "错误原因：内存不足"; the service's peak is
// printed against its bound.
void BM_MemoryAttacks(benchmark::State& state) {
    const auto page = std::make_shared<const wire::Bytes>(wire::Bytes(kRecordPageBytes, 'p'));
    for (auto _ : state) {
        std::string pattern = (fs::temp_directory_path() / "velm-bench-memory-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        const fs::path root = pattern;
        bench::LayOutService(ProgramDir(), root);
        fs::create_directories(root / "config" / "VELM");
        std::ofstream(root / "config" / "VELM" / "VELMServer.conf") << "[Settings]\nMaxStatementSeconds=20\n";
        const bench::HeadlessService service = bench::StartHeadlessService(root);
        g_attackBaseMiB = static_cast<double>(proctest::StatusBytes(service.pid, "VmHWM")) / (1u << 20);
        {
            // Pages enough for a join of four that outlasts the other attacks.
            net::Socket seed = Clerk(service.port, "127.0.0.1", 60s);
            std::string batch = "202|";
            for (int i = 0; i < kPages; ++i) {
                batch += (i > 0 ? "|" : "") + std::string("insert into ad03 (RID,WID,PID,ID,WJM,BZ,LRR,WJDX,RQ,LX) ") +
                         "values ('R','W','P','" + std::to_string(i) + "','page','','admin','1',#2024-01-01#,1)";
            }
            const wire::Bytes frame = *wire::BuildFrame(batch);
            ::send(seed.Fd(), frame.data(), frame.size(), MSG_NOSIGNAL);
            wire::FrameParser parser(1u << 20);
            bench::Require(NextReply(seed.Fd(), parser).Is("203|1"));
        }
        std::atomic<int> whole{0};
        std::atomic<int> refused{0};
        RunLog log;
        std::vector<std::thread> clients;
        std::vector<net::Socket> carriers;
        for (int i = 0; i < kPartCarriers; ++i) {
            carriers.push_back(Clerk(service.port, "127.0.3." + std::to_string(1 + i), 60s));
            const wire::Bytes part(kUnreadPart, 'u');
            const wire::Bytes frame =
                *wire::BuildFrame("206|select count(*) from ad03 a, ad03 b, ad03 c, ad03 d", part.data(), part.size());
            ::send(carriers.back().Fd(), frame.data(), frame.size(), MSG_NOSIGNAL);
        }
        for (int i = 0; i < kZeroblobClients; ++i) {
            clients.emplace_back([&, i] {
                const std::string address = "127.0.4." + std::to_string(1 + i);
                net::Socket s = Clerk(service.port, address, 600s);
                for (int r = 0; r < kZeroblobRounds; ++r) {
                    const std::string who = "zeroblob client " + std::to_string(i) + " from " + address + ", round " +
                                            std::to_string(r + 1);
                    const wire::Bytes frame = *wire::BuildFrame("204|select zeroblob(500000000)");
                    const long sent = ::send(s.Fd(), frame.data(), frame.size(), MSG_NOSIGNAL);
                    if (sent != static_cast<long>(frame.size())) {
                        log.Failed(who, {std::nullopt, SocketFailure(sent, errno, "sending the request")});
                        return;
                    }
                    const auto [reply, binarySize] = ReplySkippingBinary(s.Fd());
                    if (reply.Is("205|1") && binarySize >= 500000000) {
                        ++whole;
                    } else if (reply.reply && RefusedForMemory(*reply.reply, 204)) {
                        ++refused;
                    } else {
                        Outcome told = reply;
                        if (reply.reply) {
                            told.reply = *reply.reply + " with " + std::to_string(binarySize) + " bytes";
                        }
                        log.Failed(who, told);
                        return;
                    }
                }
            });
        }
        // Stored as VELM stores them, sent again while refused for load; one still refused for memory after
        // the last try is what the account is for.
        for (int i = 0; i < 2; ++i) {
            clients.emplace_back([&, i] {
                const std::string address = "127.0.5." + std::to_string(1 + i);
                const std::string who = "record " + std::to_string(i) + " from " + address;
                const Outcome reply =
                    StoreRecordAsVelm(service.port, address, RecordFrame("M-" + std::to_string(i), page), who, log);
                if (!reply.Is("215|1") && !(reply.reply && RefusedForMemory(*reply.reply, 214))) {
                    log.Failed(who, reply);
                }
            });
        }
        for (std::thread& t : clients) {
            t.join();
        }
        g_attackPeakMiB = static_cast<double>(proctest::StatusBytes(service.pid, "VmHWM")) / (1u << 20);
        g_zeroblobWhole = whole.load();
        g_zeroblobRefused = refused.load();
        carriers.clear();
        bench::StopHeadlessService(service);
        fs::remove_all(root);
        state.counters["peak_MiB"] = g_attackPeakMiB;
        state.counters["bound_MiB"] = kAccountMiB + kSqliteHeapMiB + g_attackBaseMiB;
        state.counters["zeroblob_whole"] = g_zeroblobWhole;
        state.counters["zeroblob_refused"] = g_zeroblobRefused;
        state.counters["sent_again"] = log.Resent();
        if (log.Failures() > 0) {
            state.SkipWithError(
                ("a reply was lost, broken or neither whole nor refused for memory, the first: " + log.First())
                    .c_str());
        } else if (g_zeroblobWhole == 0) {
            state.SkipWithError("no zeroblob reply came whole");
        }
    }
}

constexpr int kBombRounds = 3;
constexpr int kBombsPerRound = 600;
constexpr int kPartialsPerRound = 8;

double g_bombPeakMiB = 0;
double g_bombBaseMiB = 0;
double g_bombProbeMs = 0;
double g_bombQuietP99 = 0;

// Writes what the socket takes of the bytes until all are sent, the peer closes or the time is over.
void SendWithin(int fd, const wire::Bytes& bytes, std::chrono::steady_clock::time_point until) {
    for (std::size_t sent = 0; sent < bytes.size() && std::chrono::steady_clock::now() < until;) {
        const long n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) {
            return;
        }
        if (n <= 0) {
            std::this_thread::sleep_for(5ms);
            continue;
        }
        sent += static_cast<std::size_t>(n);
    }
}

// The header bomb against a service of its own (its account 1 GiB): rounds of connections from 200 addresses
// that send a record's header declaring 250 MiB and one byte of it and close at once, with frames that send 6
// MiB of a 200 MiB record and close, while a good client asks for the update offer: the service's resident peak
// against its bound, and the longest "210" meanwhile.
void BM_HeaderBombs(benchmark::State& state) {
    for (auto _ : state) {
        std::string pattern = (fs::temp_directory_path() / "velm-bench-bombs-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        const fs::path root = pattern;
        bench::LayOutService(ProgramDir(), root);
        fs::create_directories(root / "config" / "VELM");
        std::ofstream(root / "config" / "VELM" / "VELMServer.conf") << "[Settings]\nMaxConnectionsPerAddress=1000\n";
        const bench::HeadlessService service = bench::StartHeadlessService(root);
        g_bombBaseMiB = static_cast<double>(proctest::StatusBytes(service.pid, "VmHWM")) / (1u << 20);
        RunLog log;
        std::atomic<bool> stop{false};
        // The good client's answer times, before the bombs (quiet) and while they come.
        std::mutex timesLock;
        std::vector<double> quiet;
        std::vector<double> beside;
        std::atomic<bool> bombing{false};
        std::thread probe([&] {
            net::Socket s = Clerk(service.port, "127.0.0.99", 30s);
            wire::FrameParser parser(1u << 20);
            const wire::Bytes frame = *wire::BuildFrame("210|0.0.0.1");
            for (int asked = 1; !stop; ++asked) {
                const bool during = bombing;
                const auto askedAt = std::chrono::steady_clock::now();
                ::send(s.Fd(), frame.data(), frame.size(), MSG_NOSIGNAL);
                const Outcome reply = NextReply(s.Fd(), parser);
                if (!reply.Is("211|0")) {
                    log.Failed("\"210\" probe, request " + std::to_string(asked), reply);
                    return;
                }
                const double ms =
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - askedAt).count();
                {
                    const std::lock_guard<std::mutex> hold(timesLock);
                    (during ? beside : quiet).push_back(ms);
                }
                std::this_thread::sleep_for(10ms);
            }
        });
        std::this_thread::sleep_for(2s);
        bombing = true;
        const auto header = [](std::size_t textSize, std::size_t binarySize) {
            wire::Bytes h(wire::kMagic, wire::kMagic + sizeof wire::kMagic);
            h.push_back(static_cast<std::uint8_t>(textSize >> 8));
            h.push_back(static_cast<std::uint8_t>(textSize));
            for (int shift : {24, 16, 8, 0}) {
                h.push_back(static_cast<std::uint8_t>(binarySize >> shift));
            }
            return h;
        };
        wire::Bytes bomb = header(4, (250u << 20) + 1);
        bomb.insert(bomb.end(), {'2', '1', '4', '|', 'x'});
        wire::Bytes partial = header(4, 200u << 20);
        partial.insert(partial.end(), {'2', '1', '4', '|'});
        partial.resize(partial.size() + (6u << 20), 'p');
        for (int round = 0; round < kBombRounds; ++round) {
            std::vector<std::thread> partials;
            for (int i = 0; i < kPartialsPerRound; ++i) {
                partials.emplace_back([&, i, round] {
                    net::Socket s =
                        ConnectFrom("127.0.2." + std::to_string(1 + i + kPartialsPerRound * round), service.port);
                    SendWithin(s.Fd(), partial, std::chrono::steady_clock::now() + 10s);
                });
            }
            for (int i = 0; i < kBombsPerRound; ++i) {
                net::Socket s = ConnectFrom("127.0.1." + std::to_string(1 + i % 200), service.port);
                ::send(s.Fd(), bomb.data(), bomb.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
            }
            for (std::thread& t : partials) {
                t.join();
            }
        }
        bombing = false;
        stop = true;
        probe.join();
        g_bombPeakMiB = static_cast<double>(proctest::StatusBytes(service.pid, "VmHWM")) / (1u << 20);
        const auto p99 = [](std::vector<double> times) {
            std::sort(times.begin(), times.end());
            return times.empty() ? 0.0 : times[std::min(times.size() - 1, times.size() * 99 / 100)];
        };
        g_bombQuietP99 = p99(quiet);
        g_bombProbeMs = p99(beside);
        bench::StopHeadlessService(service);
        fs::remove_all(root);
        state.counters["peak_MiB"] = g_bombPeakMiB;
        state.counters["bound_MiB"] = kAccountMiB + kSqliteHeapMiB + g_bombBaseMiB;
        state.counters["p99_210_ms"] = g_bombProbeMs;
        state.counters["quiet_p99_210_ms"] = g_bombQuietP99;
        if (log.Failures() > 0) {
            state.SkipWithError(("the good client was not answered: " + log.First()).c_str());
        }
    }
}

constexpr int kLogReaders = 3;
constexpr int kLogStores = 40;
constexpr std::size_t kLogRecordBytes = 5u << 20;

double g_logPeakMiB = 0;
int g_logReadersStopped = 0;
double g_logStoreMedianMs = 0;
double g_logStoreLongestMs = 0;

// Three joins that would run for hours, each asked again as soon as it is answered and started apart, beside a
// clerk storing records of 5 MiB: the longest the database's log grew, and the readers stopped and told why.
void BM_LogBesideReaders(benchmark::State& state) {
    for (auto _ : state) {
        std::string pattern = (fs::temp_directory_path() / "velm-bench-log-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        const fs::path root = pattern;
        bench::LayOutService(ProgramDir(), root);
        fs::create_directories(root / "config" / "VELM");
        std::ofstream(root / "config" / "VELM" / "VELMServer.conf") << "[Settings]\nMaxStatementSeconds=90\n";
        const bench::HeadlessService service = bench::StartHeadlessService(root);
        const std::string wal = bench::ServiceDatabase(root).string() + "-wal";
        {
            net::Socket seed = Clerk(service.port, "127.0.0.1", 60s);
            std::string batch = "202|";
            for (int i = 0; i < kPages; ++i) {
                batch += (i > 0 ? "|" : "") + std::string("insert into ad03 (RID,WID,PID,ID,WJM,BZ,LRR,WJDX,RQ,LX) ") +
                         "values ('R','W','P','" + std::to_string(i) + "','page','','admin','1',#2024-01-01#,1)";
            }
            const wire::Bytes frame = *wire::BuildFrame(batch);
            ::send(seed.Fd(), frame.data(), frame.size(), MSG_NOSIGNAL);
            wire::FrameParser parser(1u << 20);
            bench::Require(NextReply(seed.Fd(), parser).Is("203|1"));
        }
        RunLog log;
        std::atomic<bool> stop{false};
        std::atomic<int> stopped{0};
        std::vector<std::thread> readers;
        for (int r = 0; r < kLogReaders; ++r) {
            readers.emplace_back([&, r] {
                std::this_thread::sleep_for(r * 300ms);
                const std::string address = "127.0.6." + std::to_string(1 + r);
                net::Socket s = Clerk(service.port, address, 120s);
                wire::FrameParser parser(1u << 20);
                const wire::Bytes frame =
                    *wire::BuildFrame("206|select count(*) from ad03 a, ad03 b, ad03 c, ad03 d, ad03 e");
                while (!stop) {
                    ::send(s.Fd(), frame.data(), frame.size(), MSG_NOSIGNAL);
                    const Outcome reply = NextReply(s.Fd(), parser);
                    if (reply.Is(std::string("207|") + wire::kReadStopped)) {
                        ++stopped;
                    } else if (!stop) {
                        log.Failed("reader from " + address, reply);
                        return;
                    }
                }
            });
        }
        std::this_thread::sleep_for(1s);
        std::uintmax_t peak = 0;
        std::vector<double> stores;
        {
            net::Socket clerk = Clerk(service.port, "127.0.0.7", 120s);
            wire::FrameParser parser(1u << 20);
            const wire::Bytes record(kLogRecordBytes, 'r');
            for (int i = 0; i < kLogStores; ++i) {
                BlobRequest request;
                request.strRowQuery = "select * from at01 where 1=0";
                request.arrValues = {{"XH", std::to_string(i)},
                                     {"TID", "L" + std::to_string(i)},
                                     {"TMC", "log"},
                                     {"QX", "0"},
                                     {"LX", "0"},
                                     {"TCRC", ""}};
                request.strBlobColumn = "SJ";
                const wire::Bytes frame =
                    *wire::BuildFrame("208|" + BuildBlobRequest(request), record.data(), record.size());
                const auto asked = std::chrono::steady_clock::now();
                ::send(clerk.Fd(), frame.data(), frame.size(), MSG_NOSIGNAL);
                const Outcome reply = NextReply(clerk.Fd(), parser);
                stores.push_back(
                    std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - asked).count());
                if (!reply.Is("209|1")) {
                    log.Failed("store " + std::to_string(i), reply);
                    break;
                }
                std::error_code error;
                peak = std::max<std::uintmax_t>(peak, fs::file_size(wal, error));
            }
        }
        // The readers' joins end with the service.
        stop = true;
        bench::StopHeadlessService(service);
        for (std::thread& t : readers) {
            t.join();
        }
        fs::remove_all(root);
        g_logPeakMiB = static_cast<double>(peak) / (1u << 20);
        g_logReadersStopped = stopped.load();
        std::sort(stores.begin(), stores.end());
        g_logStoreMedianMs = stores.empty() ? 0 : stores[stores.size() / 2];
        g_logStoreLongestMs = stores.empty() ? 0 : stores.back();
        state.counters["log_peak_MiB"] = g_logPeakMiB;
        state.counters["readers_stopped"] = g_logReadersStopped;
        if (log.Failures() > 0) {
            state.SkipWithError(("a request was lost or answered wrongly, the first: " + log.First()).c_str());
        }
    }
}

BENCHMARK(BM_ServiceAgainstAnchors)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Load)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MixedLoadBesideMisbehaving)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LongFrameInReads)->Arg(80)->Arg(256)->Iterations(3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RecordsSideBySide)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_MemoryAttacks)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeaderBombs)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LogBesideReaders)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) {
    signal(SIGPIPE, SIG_IGN);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    if (g_service > 0 && g_anchors > 0) {
        std::printf("service / (sqlite3 + loopback echo), in turns: %.2f ms / %.2f ms = %.2f (target at most 3)\n",
                    g_service, g_anchors, g_service / g_anchors);
    }
    if (g_perRequest50 > 0) {
        std::printf(
            "cost per request at 200 clients / at 50, in turns: %.1f us / %.1f us = %.2f (target at most 1.25)\n",
            g_perRequest200, g_perRequest50, g_perRequest200 / g_perRequest50);
    }
    if (g_aloneP99 > 0) {
        std::printf("p99 beside misbehaving clients / alone, in turns: %.2f ms / %.2f ms = %.2f (target at most 3)\n",
                    g_besideP99, g_aloneP99, g_besideP99 / g_aloneP99);
    }
    if (g_oneAfterAnother > 0) {
        std::printf("four 146.5 MiB records side by side / one after another, best of two turns in both orders: %.0f "
                    "ms / %.0f ms = %.2f (target at "
                    "most 1.5); \"210\" p99 meanwhile %.1f ms (target at most 50); service peak %.0f MiB (account "
                    "1024 MiB)\n",
                    g_sideBySide, g_oneAfterAnother, g_sideBySide / g_oneAfterAnother, g_probeP99, g_peakMiB);
    }
    if (g_attackPeakMiB > 0) {
        const double bound = kAccountMiB + kSqliteHeapMiB + g_attackBaseMiB;
        std::printf("memory attacks at once (zeroblob loop %d whole, %d refused for memory; two records; unread "
                    "parts): service peak %.0f MiB (target at most %.0f MiB: account %.0f + SQLite heap %.0f + the "
                    "program's own %.0f): %s\n",
                    g_zeroblobWhole, g_zeroblobRefused, g_attackPeakMiB, bound, kAccountMiB, kSqliteHeapMiB,
                    g_attackBaseMiB, g_attackPeakMiB <= bound ? "met" : "MISSED");
    }
    if (g_bombPeakMiB > 0) {
        const double bound = kAccountMiB + kSqliteHeapMiB + g_bombBaseMiB;
        std::printf("header bombs (%d x %d headers of 250 MiB closed at once, %d x %d frames of 6 MiB closed): service "
                    "peak %.0f MiB (target at most %.0f MiB: account %.0f + SQLite heap %.0f + the program's own "
                    "%.0f): %s\n",
                    kBombRounds, kBombsPerRound, kBombRounds, kPartialsPerRound, g_bombPeakMiB, bound, kAccountMiB,
                    kSqliteHeapMiB, g_bombBaseMiB, g_bombPeakMiB <= bound ? "met" : "MISSED");
        std::printf("\"210\" beside the header bombs: p99 %.1f ms (target at most %.1f ms, its quiet p99 and 50): %s\n",
                    g_bombProbeMs, g_bombQuietP99 + 50, g_bombProbeMs <= g_bombQuietP99 + 50 ? "met" : "MISSED");
    }
    if (g_logPeakMiB > 0) {
        std::printf("the log beside %d overlapping long readers and %d records of 5 MiB stored: peak %.0f MiB (target "
                    "at most 256 MiB): %s; %d readers stopped and told; a store took %.0f ms (median), %.0f ms at "
                    "most\n",
                    kLogReaders, kLogStores, g_logPeakMiB, g_logPeakMiB <= 256 ? "met" : "MISSED", g_logReadersStopped,
                    g_logStoreMedianMs, g_logStoreLongestMs);
    }
    benchmark::Shutdown();
    return 0;
}
