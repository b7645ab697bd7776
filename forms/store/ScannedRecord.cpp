/*
 * Makes picture pages from scanned files on several threads and serialises pages to bytes. The
 * threads share two atomic counters, the next page to take and the lowest page that failed, and
 * each writes only to the page it took. The caller's list is touched only after all threads have
 * ended and no page has failed.
 */
#include "forms/store/ScannedRecord.h"

#include "common/image/JpegOptions.h"
#include "platform/ui/core/WorkMonitor.h"

#include <algorithm>
#include <atomic>
#include <thread>

namespace forms {

namespace {

// Pages made at once: each takes a core and the memory of a decoded scan while it is made.
constexpr unsigned kMaxPageMakers = 4;

} // namespace

bool BuildScannedPages(const std::vector<std::string>& files, const JpegOptions& options, FormDocument::PageList& pages,
                       std::string& error, ui::WorkMonitor* monitor) {
    FormDocument::PageList made;
    for (std::size_t i = 0; i < files.size(); ++i) {
        // All pages exist before a thread starts, so the vector never grows while the makers use
        // it.
        made.push_back(std::make_unique<CObjPageItem>());
    }
    // Every maker takes the next page not yet taken; after a failure no page after it is begun.
    std::atomic<std::size_t> next{0};
    // The number of files stands for no failure, since no page has that index.
    std::atomic<std::size_t> failed{files.size()};
    auto make = [&](ui::WorkMonitor* reporter) {
        for (std::size_t i = next++; i < files.size() && i < failed.load(); i = next++) {
            if (!made[i]->LoadBackgroundImage(files[i], options)) {
                std::size_t first = failed.load();
                // Keeps the lowest failed index. If page index 5 fails and then 2, the value goes
                // from 5 to 2; in the other order the 5 is ignored. A lost exchange reloads first,
                // and the loop compares again.
                while (i < first && !failed.compare_exchange_weak(first, i)) {
                }
            }
            if (reporter != nullptr) {
                reporter->Tick();
            }
        }
    };
    // Ten files on eight cores give 4 makers, two files give 2. The inner max is needed because
    // hardware_concurrency may answer 0.
    const std::size_t makers = std::min<std::size_t>(
        {files.size(), kMaxPageMakers, std::max<std::size_t>(1, std::thread::hardware_concurrency())});
    std::vector<std::thread> helpers;
    for (std::size_t k = 1; k < makers; ++k) {
        helpers.emplace_back(make, nullptr);
    }
    // The calling thread is a maker too and the only one given the monitor, so it is never ticked
    // from a helper.
    make(monitor);
    for (std::thread& helper : helpers) {
        // The helpers use this function's locals by reference, so they must end before the result
        // is read or the function returns.
        helper.join();
    }
    if (failed.load() < files.size()) {
        const std::size_t at = failed.load();
        error = "第" + std::to_string(at + 1) + "页图象读取失败：" + files[at];
        return false;
    }
    for (auto& page : made) {
        pages.push_back(std::move(page));
    }
    return true;
}

std::shared_ptr<const std::vector<std::uint8_t>> WriteDocumentBytes(const FormServices& services,
                                                                    FormDocument::PageList& pages, std::string& error) {
    std::string bytes;
    if (!FormDocument::Write(services, pages, bytes, error)) {
        return nullptr;
    }
    return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

} // namespace forms
