/*
 * Carries SIGTERM and SIGINT from the signal handler through a pipe into Qt's event loop, where
 * ordinary code may run. The application object must exist before the first call, since it owns
 * the notifier.
 */
#include "server/Termination.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>

namespace service {
namespace {

int g_pipe[2] = {-1, -1};
std::function<void()> g_handler;
bool g_told = false;

// Only what a signal handler may do: one byte down the pipe; the event loop does the rest.
void OnSignal(int) {
    // The signal can land between a failed call and its check of errno, so the write must leave no
    // trace there.
    const int saved = errno;
    const char byte = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &byte, 1);
    errno = saved;
}

} // namespace

bool OnTermination(std::function<void()> handler) {
    g_handler = std::move(handler);
    g_told = false;
    // Pipe and notifier are made once; a later call only swaps the handler and lets the next
    // signal count as the first again.
    if (g_pipe[0] >= 0) {
        return true;
    }
    if (::pipe2(g_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
        return false;
    }
    auto* notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, QCoreApplication::instance());
    QObject::connect(notifier, &QSocketNotifier::activated, notifier, [] {
        char bytes[16];
        // Empties the pipe, so signals that pile up before the loop runs count as one.
        while (::read(g_pipe[0], bytes, sizeof bytes) > 0) {
        }
        if (g_told || !g_handler) {
            QCoreApplication::quit();
            return;
        }
        g_told = true;
        g_handler();
    });
    struct sigaction action {};
    action.sa_handler = OnSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    return ::sigaction(SIGTERM, &action, nullptr) == 0 && ::sigaction(SIGINT, &action, nullptr) == 0;
}

} // namespace service
