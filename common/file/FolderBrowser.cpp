/*
 * Hands a folder request to the innermost live FolderBrowserSeam, else to the installed presenter,
 * else answers nullopt. Both are held in function-local statics, so they are ready even for a call
 * made while other globals are being built.
 */
#include "common/file/FolderBrowser.h"

namespace {

FolderBrowserPresenter& Presenter() {
    static FolderBrowserPresenter presenter;
    return presenter;
}

FolderBrowserSeam*& ActiveSeam() {
    static FolderBrowserSeam* seam = nullptr;
    return seam;
}

} // namespace

void SetFolderBrowserPresenter(FolderBrowserPresenter presenter) {
    Presenter() = std::move(presenter);
}

std::optional<std::string> BrowseFolder(const FolderBrowseRequest& request) {
    if (FolderBrowserSeam* seam = ActiveSeam()) {
        return seam->Answer(request);
    }
    if (Presenter()) {
        return Presenter()(request);
    }
    return std::nullopt;
}

FolderBrowserSeam::FolderBrowserSeam() : m_outer(ActiveSeam()) {
    ActiveSeam() = this;
}

FolderBrowserSeam::~FolderBrowserSeam() {
    // Seams must end in the reverse order of their making, or a dead one could become active
    // again.
    ActiveSeam() = m_outer;
}

void FolderBrowserSeam::QueueAnswer(std::optional<std::string> folder) {
    m_answers.push_back(std::move(folder));
}

std::optional<std::string> FolderBrowserSeam::Answer(const FolderBrowseRequest& request) {
    // Recorded first, so a request that finds no answer is seen too.
    m_requests.push_back(request);
    if (m_answers.empty()) {
        return std::nullopt;
    }
    auto answer = std::move(m_answers.front());
    m_answers.erase(m_answers.begin());
    return answer;
}
