/*
 * Opens a target through Qt's desktop services, or through a replacement opener when one is set.
 * The target's text alone decides whether it is treated as an address or a local path.
 */
#include "platform/sys/DesktopOpen.h"

#include <QDesktopServices>
#include <QGuiApplication>
#include <QUrl>

#include <mutex>

namespace sys {
namespace {

struct OpenerState {
    std::mutex mutex;
    DesktopOpener opener;
};

OpenerState& State() {
    static OpenerState state;
    return state;
}

// "mailto:x" has its colon at 6 and is an address; "a:b" has it at 1 and is a file.
bool HasScheme(const std::string& target) {
    const std::string::size_type colon = target.find(':');
    // One letter before the colon would be a drive, not a scheme; a path never has one here.
    return colon != std::string::npos && colon > 1 && target.front() != '/';
}

bool OpenByDesktop(const std::string& target) {
    if (target.empty() || QGuiApplication::instance() == nullptr) {
        return false;
    }
    const QString text = QString::fromStdString(target);
    const QUrl url = HasScheme(target) ? QUrl(text) : QUrl::fromLocalFile(text);
    return url.isValid() && QDesktopServices::openUrl(url);
}

} // namespace

bool OpenWithDesktop(const std::string& target) {
    DesktopOpener opener;
    {
        // The opener is copied out so that it runs unlocked and may itself call SetDesktopOpener.
        std::lock_guard lock(State().mutex);
        opener = State().opener;
    }
    return opener ? opener(target) : OpenByDesktop(target);
}

void SetDesktopOpener(DesktopOpener opener) {
    std::lock_guard lock(State().mutex);
    State().opener = std::move(opener);
}

} // namespace sys
