/*
 * Fetches an address with libcurl and writes the body to a descriptor that the caller opened and
 * still owns afterwards. One Transfer on the stack is shared by the three callbacks that run
 * inside curl_easy_perform: they write and cap the body, note the time of the last byte, and end a
 * silent transfer. After a failure part of a body may already be in the file, so the caller must
 * discard it.
 */
#include "common/net/HttpTransfer.h"

#include "platform/sys/files/ReplacementFile.h"

#include <curl/curl.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <memory>
#include <mutex>

namespace {

using Clock = std::chrono::steady_clock;

constexpr long kReceiveBuffer = 256 * 1024;

struct Transfer {
    int fd = -1;
    std::uint64_t written = 0;
    std::uint64_t cap = 0;
    int stallMs = 0;
    // No real count equals -1, so the first progress call restarts the stall clock.
    curl_off_t lastCount = -1;
    Clock::time_point lastByte = Clock::now();
    bool failed = false;
};

size_t WriteBody(char* data, size_t, size_t size, void* user) {
    auto* transfer = static_cast<Transfer*>(user);
    // A block that would cross the cap is dropped whole: with a cap of 100 and 90 written, a block
    // of 20 adds nothing.
    if (transfer->written + size > transfer->cap) {
        transfer->failed = true;
        return 0; // ends the transfer: the body is larger than we store
    }
    if (!sys::WriteAll(transfer->fd, data, size)) {
        transfer->failed = true;
        return 0;
    }
    transfer->written += size;
    return size;
}

// Ends a transfer that has received nothing for the stall time, headers included.
int WatchStall(void* user, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
    auto* transfer = static_cast<Transfer*>(user);
    const Clock::time_point now = Clock::now();
    if (received != transfer->lastCount) {
        transfer->lastCount = received;
        transfer->lastByte = now;
        return 0;
    }
    // A nonzero result makes libcurl abort. The count also stands still while connecting, so a
    // stallMs below the connect timeout ends a slow connect first.
    return now - transfer->lastByte > std::chrono::milliseconds(transfer->stallMs) ? 1 : 0;
}

size_t CountHeader(char*, size_t, size_t size, void* user) {
    // A header line is a byte received as much as the body is.
    static_cast<Transfer*>(user)->lastByte = Clock::now();
    return size;
}

struct EasyDeleter {
    void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};

} // namespace

bool HttpGetToFile(const std::string& address, int fd, const NetLimits& limits, std::uint64_t* bodySize) {
    static std::once_flag initialised;
    // The global set-up has to finish before the first handle is made; threads arriving together
    // wait here for it.
    std::call_once(initialised, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    std::unique_ptr<CURL, EasyDeleter> easy(curl_easy_init());
    if (!easy) {
        return false;
    }
    Transfer transfer;
    transfer.fd = fd;
    transfer.cap = limits.maxBody;
    transfer.stallMs = limits.stallMs;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, address.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(limits.maxRedirects));
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(limits.connectMs));
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    // Refuses early when the server announces a larger size; WriteBody enforces the same cap when
    // no size is announced.
    curl_easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits.maxBody));
    // Large blocks: fewer calls into the file for a picture of some megabytes.
    curl_easy_setopt(e, CURLOPT_BUFFERSIZE, kReceiveBuffer);
    curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &WriteBody);
    curl_easy_setopt(e, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CountHeader);
    curl_easy_setopt(e, CURLOPT_HEADERDATA, &transfer);
    // Progress calls are off by default, and WatchStall would never run without this.
    curl_easy_setopt(e, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(e, CURLOPT_XFERINFOFUNCTION, &WatchStall);
    curl_easy_setopt(e, CURLOPT_XFERINFODATA, &transfer);
    const CURLcode result = curl_easy_perform(e);
    long status = 0;
    curl_easy_getinfo(e, CURLINFO_RESPONSE_CODE, &status);
    if (bodySize != nullptr) {
        *bodySize = transfer.written;
    }
    // CURLE_OK alone is not enough: a 404 also ends that way, with its error page written to the
    // file. An empty body counts as a failure even with status 200.
    return result == CURLE_OK && !transfer.failed && status >= 200 && status < 300 && transfer.written > 0;
}
