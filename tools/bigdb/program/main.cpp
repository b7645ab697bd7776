// Makes the database of an organisation after a few years of use, from the staged empty database:
//   velm_make_big_db [--shape crowded] [--scale F] <empty database> <target database>
// about 200 units up to four deep; 20,000 persons in one unit, 700 in another each with a scanned archive of
// 20 pages, 200 whose report data goes out and in, 1,100 more over the departments; one scanned archive of 300
// pages; 2,000 form archives of about 20 KB of text, Word and Excel archives, disciplinary records and warnings.
// --shape crowded makes an organisation of another shape: 40,000 persons with names of 18 to 24 characters in
// one unit, units six deep, 3,000 persons with a scanned archive of 10 pages, one of 400 pages, 8,000 form
// archives and 500 warnings (about 6 GB).
// --scale F makes a copy of the shape with every count multiplied by F (tests, quick trials).
#include "platform/gdi/FontMap.h"
#include "platform/sys/InstanceFolder.h"
#include "platform/sys/files/ProgramFolderName.h"
#include "tools/bigdb/BigDatabase.h"

#include <QGuiApplication>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

int Usage(const char* program) {
    std::fprintf(stderr, "usage: %s [--shape crowded] [--scale F] <empty database> <target database>\n", program);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<std::string> args(argv + 1, argv + argc);
    double scale = 1.0;
    bigdb::Shape shape;
    while (args.size() >= 2 && (args[0] == "--scale" || args[0] == "--shape")) {
        if (args[0] == "--shape") {
            if (args[1] != "crowded") {
                return Usage(argv[0]);
            }
            shape = bigdb::Shape::Crowded();
        } else {
            char* end = nullptr;
            scale = std::strtod(args[1].c_str(), &end);
            if (end == args[1].c_str() || *end != '\0' || !(scale > 0.0) || scale > 1.0) {
                return Usage(argv[0]);
            }
        }
        args.erase(args.begin(), args.begin() + 2);
    }
    if (scale < 1.0) {
        shape = bigdb::Shape::Scaled(scale, shape);
    }
    if (args.size() != 2) {
        return Usage(argv[0]);
    }
    // The pages are drawn with the program's fonts; no screen is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) {
        qputenv("QT_QPA_PLATFORM", "offscreen");
    }
    QGuiApplication app(argc, argv);
    gdi::FontMap::Install();
    const auto start = std::chrono::steady_clock::now();
    std::string last;
    bigdb::Summary summary;
    std::string error;
    const bool made =
        bigdb::MakeBigDatabase(args[0], args[1], shape, summary, error, [&last](const std::string& what, int percent) {
            if (what != last || percent % 10 == 0) {
                std::printf("\r%3d%% %s   ", percent, what.c_str());
                std::fflush(stdout);
                last = what;
            }
        });
    std::printf("\n");
    sys::ReleaseInstanceFolder(sys::kProgramFolderName);
    if (!made) {
        std::fprintf(stderr, "cannot make %s: %s\n", args[1].c_str(), error.c_str());
        return 1;
    }
    const auto seconds =
        std::chrono::duration_cast<std::chrono::seconds>(std::chrono::steady_clock::now() - start).count();
    std::printf(
        "%s: %d units, %d persons, %d archives, %d scanned pages (%lld KB as scanned, %lld KB as kept), %d attached "
        "files in %lld s\n",
        args[1].c_str(), summary.units, summary.persons, summary.archives, summary.pages,
        summary.scannedPageBytes / 1024, summary.storedPageBytes / 1024, summary.attachments,
        static_cast<long long>(seconds));
    return 0;
}
