#pragma once

#include "net/server/Admission.h"
#include "net/server/ConnectionSweep.h"
#include "net/server/HostConnection.h"
#include "net/server/HostLimits.h"
#include "net/server/LongPartMaker.h"
#include "net/server/LongRequestWatch.h"
#include "net/server/MemoryAccount.h"
#include "net/server/RequestControl.h"
#include "net/server/ShortReply.h"
#include "net/server/WaitingSignal.h"
#include "net/wire/FrameParser.h"
#include "net/wire/Message.h"
#include "platform/net/Addresses.h"
#include "platform/net/AsyncSocket.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class QTimer;

// The listening side of the data service on the thread's event loop: it accepts clients from the allowed
// address ranges, keeps the bytes of each connection apart, takes each request frame as it completes and
// has it served on a worker (the requests that touch no database on a light lane of their own), one
// request of a connection at a time, answering on its own connection. Who gets a place, who is served
// next and who is cut for holding replies is decided by the Admission rules; this class keeps the sockets
// and the frames. A sweep (ConnectionSweep's rules) closes connections that send no request in time, stay
// silent too long, stall in the middle of a frame or take too long over one, or take no reply; the requests
// served long are watched by LongRequestWatch; this class closes those that break the frame rules (after
// answering, when the command is readable). Every byte held for the clients counts in one memory account: a frame
// reserves the length its header declares as soon as the header is in, and a connection whose frame does
// not fit is not read (its sender waits on its socket) until room frees, the connections in the order they
// came.
namespace wire {

class WorkerPool;

class ServiceHost {
public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;
    // Called on a worker thread, with the request's control (a cancel asks it to end at once).
    using Serve = std::function<std::optional<Message>(const Message& request, RequestControl& control)>;
    using SimpleServe = std::function<std::optional<Message>(const Message& request)>;
    // Lines for the service's log; they never hold statements or values.
    using Log = std::function<void(const std::string& line)>;

    ServiceHost(Serve serve, HostLimits limits = {});
    ServiceHost(SimpleServe serve, HostLimits limits = {});
    ~ServiceHost();
    ServiceHost(const ServiceHost&) = delete;
    ServiceHost& operator=(const ServiceHost&) = delete;

    void SetAllowedClients(std::vector<net::Cidr> ranges) { m_allowed = std::move(ranges); }
    void SetLog(Log log) { m_log = std::move(log); }
    void SetClock(Clock clock) { m_clock = std::move(clock); }

    // Listens on the address and port (0: a free port); false with the failing step.
    bool Listen(const std::string& ipv4, int port, net::ListenFailure& failure);
    // Stops at once: the requests being served are called off and waited for (their statements are
    // interrupted), and every connection closes without its replies.
    void Stop();
    // Stops while the event loop goes on: no client comes in any more, the requests being served are called
    // off (their statements interrupted) and answered, those waiting are answered at once, and each
    // connection closes once its replies have left (or after stopFlushLimit). Then done is called on the
    // event loop (never from inside this call); the host may be destroyed from it.
    void BeginStop(std::function<void()> done);
    bool IsStopping() const { return m_stopping; }
    bool IsListening() const { return m_listener != nullptr; }
    int Port() const { return m_port; }
    std::size_t ConnectionCount() const { return m_connections.size(); }
    // Requests with a worker, or served and not yet taken back by the event loop.
    std::size_t RequestsInFlight() const { return m_inFlight; }
    // Reply bytes queued and not yet taken by their peers.
    std::size_t UnsentBytes() const { return m_admission ? m_admission->Unsent() : 0; }
    // Bytes held for the clients (the memory account), and the most held at once since it listened.
    std::size_t HeldBytes() const { return m_account ? m_account->Held() : 0; }
    std::size_t PeakHeldBytes() const { return m_account ? m_account->Peak() : 0; }
    // Closes connections silent, stalled, too slow over a frame or over their replies and gone while held
    // back (also run by a timer).
    void Sweep();

private:
    using Connection = HostConnection;
    void OnAcceptable();
    void Admit(net::Socket socket, const std::string& peer, std::string refusal);
    Connection* Find(std::uint64_t id) const;
    void OnBytes(Connection& c, const std::uint8_t* bytes, std::size_t size);
    // Bytes of a long binary part received straight into its room in the parser.
    void OnPlaced(Connection& c, std::size_t size);
    void NoteArrival(Connection& c, std::size_t size);
    void TakeFrames(Connection& c);
    void AnswerRefused(Connection& c);
    void Dispatch(Connection& c, const Admission::Start& start);
    // On a worker: serves the request and sends its reply when short; false when memory ran out.
    bool ServeOne(const Message& request, RequestControl& control, net::DirectSender& sender, ServedReply& served);
    // On a worker, after a short reply left whole: serves the connection's next requests as they come
    // (NextRequest's stay); false when memory ran out.
    bool ServeWhatFollows(RequestControl& control, net::DirectSender& sender, ServedReply& served);
    void OnServed(std::uint64_t id, ServedReply served, bool outOfMemory);
    // Tells the workers waiting on their connections whether anyone waits for the service.
    void NoteWaiting();
    // Starts the waiting requests that the rules let go now.
    void Drain();
    // Reads from the connection unless something holds it back.
    void UpdateReading(Connection& c);
    // A long binary part with its room in the account has its buffer made by m_partMaker as its bytes
    // arrive, a step ahead of them (LongPartMaker); the connection is not read while the next step is made.
    void MakePartAway(Connection& c);
    void OnPartMade(std::uint64_t id, LongPartMaker::Step step);
    // What the connection's frame on its way holds goes at once, on the maker's freeing thread.
    void FreeFrameOnItsWay(Connection& c);
    // Keeps the connection's part of the memory account in step with its parser, its frame on the way
    // (reserved by its declared length when there is room, else the connection waits for room) and its
    // request waiting or served.
    void CountHeld(Connection& c);
    // Gives the room freed to the connections waiting for it, in RoomLine's order.
    void GrantRoom();
    // Closes the connections that waited too long for room, and those whose frames give their room up to a
    // sender that waits for it (RoomLine's rules).
    void JudgeRoom(std::chrono::steady_clock::time_point now);
    // The room a waiting connection still needs for its frame and its requests.
    std::size_t RoomWanted(const Connection& c) const;
    void CountUnsent(Connection& c);
    void Answer(Connection& c, Message reply);
    // Queues a reply's bytes, written in one call.
    void SendReplyBytes(Connection& c, std::vector<Bytes> parts);
    void Refuse(Connection& c, const FrameParser::Event& event);
    // Stops reading and serving the connection and closes it once the replies queued for it have left
    // (a refusal or an error reply reaches its client).
    void CloseAfterReplies(Connection& c, const char* why);
    // Closes the connection at once, dropping the replies queued for it.
    void CloseNow(Connection& c, const char* why);
    void Remove(Connection* c);
    void CutSlowReaders();
    void FinishStopIfDone(bool flushOver);
    void Write(const std::string& line) const;
    std::chrono::steady_clock::time_point Now() const;

    Serve m_serve;
    HostLimits m_limits;
    std::vector<net::Cidr> m_allowed;
    Log m_log;
    Clock m_clock;
    std::unique_ptr<net::Listener> m_listener;
    int m_port = 0;
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> m_connections;
    std::uint64_t m_nextId = 1;
    std::unique_ptr<Admission> m_admission;
    // Also the receiver of the workers' results on the event loop.
    std::unique_ptr<QTimer> m_sweeper;
    // The requests being served, lowered and lengthened when they run long.
    std::unique_ptr<LongRequestWatch> m_longRequests;
    std::unique_ptr<WorkerPool> m_pool;
    std::unique_ptr<WorkerPool> m_light;
    std::unique_ptr<LongPartMaker> m_partMaker;
    std::shared_ptr<MemoryAccount> m_account;
    WaitingSignal m_waiting;
    // Connections not read until their frame has room in the account, first come first.
    std::deque<std::uint64_t> m_waitingRoom;
    // The request bytes of connections gone while a worker serves their request: they count until it is back.
    std::unordered_map<std::uint64_t, std::size_t> m_orphanBytes;
    std::size_t m_inFlight = 0;   // requests with the workers and the light lane
    std::size_t m_refusing = 0;   // clients over the cap of their address, waiting for their refusal
    bool m_acceptFailing = false; // told once until an accept succeeds again
    bool m_stopping = false;
    bool m_stopped = true; // not listening, and told so
    bool m_flushOver = false;
    std::function<void()> m_onStopped;
    // The unsent reply bytes in all, as the workers read them for the memory their replies may take.
    std::shared_ptr<std::atomic<std::size_t>> m_unsentGauge = std::make_shared<std::atomic<std::size_t>>(0);
    // Tells a queued call of the stop's end whether this host is still there.
    std::shared_ptr<int> m_token = std::make_shared<int>(0);
};

} // namespace wire
