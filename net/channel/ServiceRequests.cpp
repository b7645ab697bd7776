/*
 * Turns the data operations into messages for the data service and reads the replies as success, a
 * value or an error text. An operation goes through SimpleRequest, QueryValue or SendRecord to
 * Exchange or ExchangeFrame, which give a Transfer to the derived class's Carry. The Outcome comes
 * back the same way, and AfterFailure makes a text of it and decides whether the connection may
 * stay. Whoever returns Unsendable must have filled m_strUnsendable first, since AfterFailure
 * copies it. A whole record is sent only once AskServiceVersion has learned that the service is
 * new enough.
 */
#include "net/channel/ServiceRequests.h"

#include "common/db/RequestFields.h"
#include "net/wire/RecordRequest.h"
#include "platform/ado/Recordset.h"

#include <algorithm>

namespace channel {

namespace {

constexpr const char* kSuccess = "1";
constexpr const char* kImageUnreadable = "错误原因:记录集数据无法读取";
constexpr const char* kRecordUnsendable = "错误原因:档案数据无法组成请求";
constexpr const char* kRequestPending = "上一个请求尚未得到服务器响应";

} // namespace

// The request limit is compared at each request, so a change counts at once. WorkerChannel hands
// the reply limit to its link when it opens one, so there a change reaches the next connection,
// not the present one.
void ServiceRequests::SetLimits(std::size_t maxRequestBinary, std::size_t maxReplyBinary) {
    m_maxRequest = maxRequestBinary;
    m_maxReply = maxReplyBinary;
}

// The limit is measured on the binary part alone; the argument's length is not counted. The
// encoder gets m_strUnsendable to say why it made no frame.
Outcome ServiceRequests::Exchange(const wire::Message& request, std::chrono::milliseconds timeout,
                                  wire::Message& reply) {
    // A request no frame can carry is refused here; the connection is not to blame.
    if (request.binary.size() > m_maxRequest) {
        m_strUnsendable = wire::kOversizedReply;
        return Outcome::Unsendable;
    }
    std::optional<wire::Bytes> frame = wire::EncodeMessage(request, m_strUnsendable);
    if (!frame) {
        return Outcome::Unsendable;
    }
    return ExchangeFrame(wire::FrameBytes(std::move(*frame)), request.command, timeout, reply);
}

// The flag is only read here; the Carry of the derived class has to set it around its wait, as
// WorkerChannel does.
Outcome ServiceRequests::ExchangeFrame(wire::FrameBytes frame, int command, std::chrono::milliseconds timeout,
                                       wire::Message& reply) {
    // A request made while the window thread waits for another (a timer that fired meanwhile) would take
    // the other's reply or lose its own: it is refused.
    if (m_bExchanging) {
        m_strUnsendable = kRequestPending;
        return Outcome::Unsendable;
    }
    Transfer transfer;
    transfer.frame = std::move(frame);
    // A reply carries the number after its request's: command 10 would wait for 11. With other set
    // to the same number, no second kind of reply ends the wait.
    transfer.expected = command + 1;
    transfer.other = transfer.expected;
    transfer.timeout = timeout;
    return Carry(transfer, reply);
}

// Asks two questions in one transfer and tells the service's age by which answer comes first. A
// version already known costs no request; it is forgotten with the connection, by setting it back
// to 0.
Outcome ServiceRequests::AskServiceVersion() {
    if (m_serviceVersion != 0) {
        return Outcome::Replied;
    }
    if (m_bExchanging) {
        m_strUnsendable = kRequestPending;
        return Outcome::Unsendable;
    }
    // The empty query goes with the question: a service of version 1 answers only that.
    std::optional<wire::Bytes> frames =
        wire::EncodeMessage(wire::Message{wire::kServiceVersion, {}, {}}, m_strUnsendable);
    const std::optional<wire::Bytes> query =
        wire::EncodeMessage(wire::Message{wire::kQueryValue, {}, {}}, m_strUnsendable);
    if (!frames || !query) {
        return Outcome::Unsendable;
    }
    // The version question stands before the query in the same bytes, so a service that knows both
    // answers the version first.
    frames->insert(frames->end(), query->begin(), query->end());
    Transfer asked;
    asked.frame = wire::FrameBytes(std::move(*frames));
    asked.expected = wire::kServiceVersionReply;
    asked.other = wire::kQueryValueReply;
    asked.timeout = m_replyTimeout;
    wire::Message reply;
    Outcome outcome = Carry(asked, reply);
    if (outcome != Outcome::Replied) {
        return outcome;
    }
    // The query's answer coming first means the version question was passed over, which makes it
    // version 1. Nothing more is due, so there is no second wait.
    if (reply.command == wire::kQueryValueReply) {
        m_serviceVersion = 1;
        return outcome;
    }
    // An unreadable version, or one below 1, counts as 1: a 0 kept here would mean "not asked yet"
    // and the question would be sent again before every record.
    const int version = std::max(wire::ParseProtocolVersion(reply.argument).value_or(1), 1);
    // The answer to the empty query is still to come; taken now, it can answer nothing later.
    Transfer rest;
    // This transfer has no frame of its own: it sends nothing and waits for the second answer
    // only.
    rest.expected = wire::kQueryValueReply;
    rest.other = wire::kQueryValueReply;
    rest.timeout = m_replyTimeout;
    outcome = Carry(rest, reply);
    // The version is kept only when both answers are in. After a failure it stays 0, and the next
    // record asks again.
    if (outcome == Outcome::Replied) {
        m_serviceVersion = version;
    }
    return outcome;
}

// Every failure sets m_strStatus; m_strError follows only with setsError, which QueryValue leaves
// off.
void ServiceRequests::AfterFailure(Outcome outcome, bool setsError) {
    switch (outcome) {
    case Outcome::Replied:
        return;
    case Outcome::Unsendable:
        m_strStatus = m_strUnsendable;
        break;
    case Outcome::SendFailed:
        m_strStatus = wire::kSendFailed;
        break;
    case Outcome::TimedOut:
        m_strStatus = wire::kTimedOut;
        break;
    case Outcome::Lost:
        m_strStatus = wire::kConnectionLost;
        break;
    case Outcome::Corrupted:
        m_strStatus = wire::kCrcStatus;
        break;
    case Outcome::NotGbk:
        m_strStatus = wire::kNotGbkReply;
        break;
    case Outcome::Refused:
        m_strStatus = m_strRefusal; // the service's own words
        break;
    case Outcome::Interrupted:
        m_strStatus = kCalledOff;
        break;
    }
    if (setsError) {
        m_strError = m_strStatus;
    }
    // These three keep the connection: either nothing was sent, or a reply did come and was used
    // up. After the others a late reply could still arrive, or the connection is of no more use.
    if (outcome == Outcome::Unsendable || outcome == Outcome::Corrupted || outcome == Outcome::NotGbk) {
        return; // the stream is still in step
    }
    LetConnectionGo(outcome);
}

// Clears m_strError but not m_strStatus, which therefore still shows the last problem after a
// later success. The caller's reply is written only on success.
bool ServiceRequests::SimpleRequest(int command, const std::string& argument, wire::Bytes binary,
                                    wire::Message* reply) {
    m_strError.clear();
    wire::Message answer;
    const Outcome outcome = Exchange(wire::Message{command, argument, std::move(binary)}, m_replyTimeout, answer);
    if (outcome != Outcome::Replied) {
        AfterFailure(outcome, true);
        return false;
    }
    // Anything but exactly "1" is a refusal, and the argument itself is the text shown for it.
    if (answer.argument != kSuccess) {
        m_strError = answer.argument;
        m_strStatus = answer.argument;
        return false;
    }
    if (reply != nullptr) {
        *reply = std::move(answer);
    }
    return true;
}

bool ServiceRequests::DoExecute(std::string strSql) {
    return SimpleRequest(wire::kExecute, strSql, {});
}

bool ServiceRequests::DoExecuteBatch(const std::vector<std::string>& arrStatements) {
    return SimpleRequest(wire::kExecuteBatch, BuildBatchRequest(arrStatements), {});
}

// A null pBytes sends the request with an empty binary part.
bool ServiceRequests::DoWriteBlob(std::string strSpec, const std::vector<std::uint8_t>* pBytes) {
    return SimpleRequest(wire::kWriteBlob, strSpec, pBytes != nullptr ? *pBytes : wire::Bytes());
}

bool ServiceRequests::DoWriteRecord(const RecordRows& rows, ui::WorkMonitor*) {
    m_strError.clear();
    const Outcome asked = AskServiceVersion();
    if (asked != Outcome::Replied) {
        AfterFailure(asked, true);
        return false;
    }
    if (m_serviceVersion < wire::kRecordProtocol) {
        m_strError = wire::kServiceTooOld;
        m_strStatus = wire::kServiceTooOld;
        return false;
    }
    // A store refused for the service's load goes again after a wait that doubles each time; the clerk is
    // told only when the last try is refused too.
    std::chrono::milliseconds backOff = kStoreBackOff;
    // With five tries from 500 ms, the waits are 500, 1000, 2000 and 4000 ms, and a fifth refusal
    // is final without another wait.
    for (int attempt = 1;; ++attempt) {
        wire::Message answer;
        // A try that got no reply is not repeated: after a time-out, say, it is unknown whether
        // the service stored the record. SendRecord has set the error already.
        if (!SendRecord(rows, answer)) {
            return false;
        }
        if (answer.argument == kSuccess) {
            return true;
        }
        // Only a refusal for load is worth another try; with another text the same record would be
        // sent in vain.
        if (attempt >= kStoreTries || !wire::RefusedForLoad(answer.argument)) {
            m_strError = answer.argument;
            m_strStatus = answer.argument;
            return false;
        }
        WaitBeforeRetry(backOff);
        backOff *= 2;
    }
}

bool ServiceRequests::SendRecord(const RecordRows& rows, wire::Message& answer) {
    // The frame shares the rows' pictures and documents and is written to the socket piece by piece: the
    // record is never held a second time whole.
    std::optional<wire::FrameBytes> binary = wire::EncodeRecordParts(rows);
    std::optional<wire::FrameBytes> frame;
    if (binary) {
        const std::size_t size = binary->Size();
        // Measured before the frame is built, on the record's encoded bytes without the header.
        if (size > m_maxRequest) {
            m_strError = wire::kOversizedReply;
            m_strStatus = wire::kOversizedReply;
            return false;
        }
        // The header is the command and this program's protocol version with "|" between them; the
        // record's parts are moved in behind it.
        frame = wire::BuildFrame(std::to_string(wire::kStoreRecord) + "|" + std::to_string(wire::kProtocolVersion),
                                 std::move(*binary));
    }
    if (!frame) {
        m_strError = kRecordUnsendable;
        m_strStatus = kRecordUnsendable;
        return false;
    }
    const Outcome outcome = ExchangeFrame(std::move(*frame), wire::kStoreRecord, m_replyTimeout, answer);
    if (outcome != Outcome::Replied) {
        AfterFailure(outcome, true);
        return false;
    }
    return true;
}

bool ServiceRequests::DoOpenRecordset(std::string strSql, ado::RecordsetPtr pRecordset) {
    wire::Message reply;
    if (!SimpleRequest(wire::kOpenRecordset, strSql, {}, &reply)) {
        return false;
    }
    // The checks run in this order so that Load is reached only with a recordset and some bytes.
    // By then the service has already run the statement.
    if (!pRecordset || reply.binary.empty() || !pRecordset->Load(reply.binary)) {
        m_strError = kImageUnreadable;
        m_strStatus = kImageUnreadable;
        return false;
    }
    return true;
}

// An empty result may be an empty value, a refusal or no reply at all. A refusal sets m_strError
// and m_strStatus, a missing reply m_strStatus alone, so an empty m_strError does not prove that a
// value came.
std::string ServiceRequests::QueryValue(std::string strSql) {
    m_strError.clear();
    wire::Message reply;
    const Outcome outcome = Exchange(wire::Message{wire::kQueryValue, strSql, {}}, m_replyTimeout, reply);
    if (outcome != Outcome::Replied) {
        AfterFailure(outcome, false);
        return {};
    }
    if (wire::ServiceRefused(reply.argument)) {
        // Told as the failure it is: the caller reads no value out of it.
        m_strError = reply.argument;
        m_strStatus = reply.argument;
        return {};
    }
    return reply.argument;
}

} // namespace channel
