// Storing a scanned record at once ("直接保存") against its anchor in the same run, and the memory that storing
// and sending a record of 300 pages takes:
// - 20 and 300 pages scanned at 200 dpi stored through the form view's direct save (each page made from its
//   file, the document, the record's row and the pictures' rows in one transaction), against a bare loop on
//   a fresh copy of the same database: each file read, decoded by libjpeg-turbo, scaled to the page, encoded
//   by libjpeg-turbo with the same quality, and the record's and the pictures' rows inserted by SQLite in one
//   transaction (target: 20 pages within 1.5 times the bare loop), also with both on one core, in a process of
//   its own: the bare loop makes its pictures on one core, our save on all it has;
// - the peak memory of the direct save of 300 pages, in a process of its own (target: under twice the bytes
//   of the page files);
// - the peak memory of a client sending a record of 300 pictures to a VELMServer, in a process of its own
//   (target: under twice the record).
// The two sides run in turns, each on a database of its own made fresh for every run.
#include "app/forms/CReportView.h"
#include "app/shell/CVELMApp.h"
#include "bench/BenchTiming.h"
#include "bench/HeadlessService.h"
#include "common/db/CAdoDatabase.h"
#include "forms/hooks/FormServices.h"
#include "forms/store/ArchiveStore.h"
#include "forms/store/ScannedRecord.h"
#include "net/channel/CDataChannel.h"
#include "platform/gdi/FontMap.h"
#include "platform/ui/core/MessageBox.h"

#include <benchmark/benchmark.h>
#include <jpeglib.h>
#include <sqlite3.h>

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int kDistinctScans = 12;
constexpr int kScanWidth = 1654; // A4 at 200 dpi
constexpr int kScanHeight = 2339;
constexpr int kSheetWidth = 827;
constexpr int kSheetHeight = 1169;
constexpr double kTargetRatio = 1.5;
constexpr const char* kSavePeakArgument = "--direct-save-peak";
constexpr const char* kOneCoreArgument = "--direct-save-one-core";
constexpr const char* kSendPeakArgument = "--send-peak";
// The record sent: 300 pictures of the size stored pages have.
constexpr int kSentPages = 300;
constexpr std::size_t kSentPageBytes = 487u << 10;

fs::path g_folder;

// The process's peak resident size so far, in bytes.
double PeakResidentBytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmHWM:", 0) == 0) {
            return std::atof(line.c_str() + 6) * 1024.0;
        }
    }
    return 0;
}

// Scans of document pages: white paper, lines of grey print, a red stamp, and the grain a scanner gives.
void MakeScans() {
    fs::create_directories(g_folder / "scans");
    std::mt19937 random(7);
    for (int k = 0; k < kDistinctScans; ++k) {
        QImage scan(kScanWidth, kScanHeight, QImage::Format_RGB32);
        scan.fill(QColor(250, 249, 245));
        {
            QPainter painter(&scan);
            for (int y = 200; y < kScanHeight - 200; y += 46) {
                for (int x = 160; x < kScanWidth - 200;) {
                    const int word = 30 + static_cast<int>(random() % 120);
                    painter.fillRect(x, y, word, 22, QColor(60, 60, 60));
                    x += word + 18;
                }
            }
            painter.setPen(QPen(QColor(200, 30, 30), 8));
            painter.drawEllipse(kScanWidth - 600, kScanHeight - 700, 380, 380);
        }
        for (int y = 0; y < kScanHeight; ++y) {
            auto* line = reinterpret_cast<QRgb*>(scan.scanLine(y));
            for (int x = 0; x < kScanWidth; ++x) {
                const int grain = static_cast<int>(random() % 9) - 4;
                line[x] = qRgb(std::clamp(qRed(line[x]) + grain, 0, 255), std::clamp(qGreen(line[x]) + grain, 0, 255),
                               std::clamp(qBlue(line[x]) + grain, 0, 255));
            }
        }
        scan.save(QString::fromStdString((g_folder / "scans" / (std::to_string(k) + ".jpg")).string()), "JPG", 75);
    }
}

// The page files of a record: each a file of its own.
std::vector<std::string> PageFiles(int pages) {
    std::vector<std::string> files;
    const fs::path folder = g_folder / ("pages" + std::to_string(pages));
    fs::create_directories(folder);
    for (int i = 0; i < pages; ++i) {
        const fs::path file = folder / (std::to_string(i + 1) + ".jpg");
        if (!fs::exists(file)) {
            fs::copy_file(g_folder / "scans" / (std::to_string(i % kDistinctScans) + ".jpg"), file);
        }
        files.push_back(file.string());
    }
    return files;
}

std::uintmax_t BytesOf(const std::vector<std::string>& files) {
    std::uintmax_t total = 0;
    for (const std::string& file : files) {
        total += fs::file_size(file);
    }
    return total;
}

std::string FreshDatabase(const std::string& name) {
    const fs::path file = g_folder / name;
    fs::copy_file(VELM_PROGRAM_DIR "/data/TORVANData.db", file, fs::copy_options::overwrite_existing);
    return file.string();
}

// --- ours: the form view's direct save ---

void UseProgramDatabase(const std::string& file) {
    theApp.m_adoDatabase.Close();
    if (!theApp.m_adoDatabase.Connect(kDbJet, file, "", "Admin", "")) {
        std::fprintf(stderr, "cannot open %s: %s\n", file.c_str(), theApp.m_adoDatabase.m_strError.c_str());
        std::exit(1);
    }
    theApp.m_pDataAccess = &theApp.m_adoDatabase;
}

bool DirectSave(const std::vector<std::string>& files) {
    CArchiveContext& c = theApp.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveScan;
    c.m_strRID = "P1";
    c.m_strWJM = "01.纸质档案";
    c.m_strQSRQ = "2024-03-01";
    CReportView view(theApp, nullptr);
    view.OnInitialUpdate();
    const bool stored = view.StoreScannedArchive(files);
    if (!stored) {
        std::fprintf(stderr, "the direct save failed: %s\n", view.LastError().c_str());
    }
    return stored;
}

double OursMs(const std::vector<std::string>& files) {
    UseProgramDatabase(FreshDatabase("ours.db"));
    return bench::Milliseconds([&] { DirectSave(files); });
}

// --- the anchor: libjpeg-turbo and SQLite ---

std::vector<unsigned char> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

bool Decode(const std::vector<unsigned char>& jpeg, std::vector<unsigned char>& rgb, int& width, int& height) {
    jpeg_decompress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_decompress(&cinfo);
    jpeg_mem_src(&cinfo, jpeg.data(), static_cast<unsigned long>(jpeg.size()));
    jpeg_read_header(&cinfo, TRUE);
    cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&cinfo);
    width = static_cast<int>(cinfo.output_width);
    height = static_cast<int>(cinfo.output_height);
    rgb.resize(static_cast<std::size_t>(width) * height * 3);
    while (cinfo.output_scanline < cinfo.output_height) {
        JSAMPROW row = rgb.data() + static_cast<std::size_t>(cinfo.output_scanline) * width * 3;
        jpeg_read_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_decompress(&cinfo);
    jpeg_destroy_decompress(&cinfo);
    return true;
}

// Each page pixel the average of the scan's pixels it covers (the scan is about twice the page each way).
void Scale(const std::vector<unsigned char>& rgb, int width, int height, std::vector<unsigned char>& sheet) {
    sheet.resize(static_cast<std::size_t>(kSheetWidth) * kSheetHeight * 3);
    for (int y = 0; y < kSheetHeight; ++y) {
        const int y0 = y * height / kSheetHeight;
        const int y1 = std::max(y0 + 1, (y + 1) * height / kSheetHeight);
        for (int x = 0; x < kSheetWidth; ++x) {
            const int x0 = x * width / kSheetWidth;
            const int x1 = std::max(x0 + 1, (x + 1) * width / kSheetWidth);
            int sum[3] = {0, 0, 0};
            for (int sy = y0; sy < y1; ++sy) {
                const unsigned char* p = rgb.data() + (static_cast<std::size_t>(sy) * width + x0) * 3;
                for (int sx = x0; sx < x1; ++sx, p += 3) {
                    sum[0] += p[0];
                    sum[1] += p[1];
                    sum[2] += p[2];
                }
            }
            const int n = (y1 - y0) * (x1 - x0);
            unsigned char* out = sheet.data() + (static_cast<std::size_t>(y) * kSheetWidth + x) * 3;
            for (int c = 0; c < 3; ++c) {
                out[c] = static_cast<unsigned char>(sum[c] / n);
            }
        }
    }
}

std::vector<unsigned char> Encode(const std::vector<unsigned char>& sheet) {
    jpeg_compress_struct cinfo{};
    jpeg_error_mgr err{};
    cinfo.err = jpeg_std_error(&err);
    jpeg_create_compress(&cinfo);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&cinfo, &buffer, &size);
    cinfo.image_width = kSheetWidth;
    cinfo.image_height = kSheetHeight;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, JpegOptions().quality, TRUE);
    jpeg_start_compress(&cinfo, TRUE);
    while (cinfo.next_scanline < cinfo.image_height) {
        JSAMPROW row =
            const_cast<unsigned char*>(sheet.data()) + static_cast<std::size_t>(cinfo.next_scanline) * kSheetWidth * 3;
        jpeg_write_scanlines(&cinfo, &row, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    std::vector<unsigned char> out(buffer, buffer + size);
    std::free(buffer);
    return out;
}

bool Run(sqlite3* db, const std::string& sql, const std::vector<std::string>& texts,
         const std::vector<unsigned char>* blob) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        return false;
    }
    int index = 1;
    if (blob != nullptr) {
        sqlite3_bind_blob(statement, index++, blob->data(), static_cast<int>(blob->size()), SQLITE_STATIC);
    }
    for (const std::string& text : texts) {
        sqlite3_bind_text(statement, index++, text.c_str(), -1, SQLITE_STATIC);
    }
    const bool done = sqlite3_step(statement) == SQLITE_DONE;
    sqlite3_finalize(statement);
    return done;
}

// A document of the size of the record's: the anchor stores it as it is.
std::vector<unsigned char> g_document(64u << 10, 0x42);

double AnchorMs(const std::vector<std::string>& files) {
    const std::string file = FreshDatabase("anchor.db");
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    sqlite3_exec(db, "PRAGMA locking_mode=EXCLUSIVE", nullptr, nullptr, nullptr);
    const double ms = bench::Milliseconds([&] {
        std::vector<std::vector<unsigned char>> pictures;
        std::vector<unsigned char> rgb;
        std::vector<unsigned char> sheet;
        for (const std::string& path : files) {
            int width = 0;
            int height = 0;
            Decode(ReadFile(path), rgb, width, height);
            Scale(rgb, width, height, sheet);
            pictures.push_back(Encode(sheet));
        }
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        bool stored = Run(db, "delete from ad02 where wid=?", {"A1"}, nullptr);
        stored = stored && Run(db,
                               "insert into ad02 (sj,rid,wjm,nr,lrr,qsrq,zzrq,zt,bjxx,bz,lx,sbzt,wid,tid,tcrc,wcrc,nf,"
                               "yjid,fs,zdjh) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)",
                               {"P1", "01.纸质档案", "", "admin", "2024-03-01", "2024-03-01", "0", "", "", "1", "0",
                                "A1", "", "", "89ABCDEF", "2024", "0", "0", ""},
                               &g_document);
        for (std::size_t i = 0; stored && i < pictures.size(); ++i) {
            const std::string id = "A1-" + std::to_string(i);
            stored = Run(db, "insert into ad03 (sj,rid,wid,pid,id,wjm,bz,lrr,wjdx,rq) values (?,?,?,?,?,?,?,?,?,?)",
                         {"P1", "A1", "PAGE" + id, id, id + ".jpg", "", "admin", "", "2024-03-01"}, &pictures[i]);
        }
        if (!stored || sqlite3_exec(db, "commit", nullptr, nullptr, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "the anchor's store failed: %s\n", sqlite3_errmsg(db));
            std::exit(1);
        }
    });
    sqlite3_close(db);
    return ms;
}

// --- peak memory, each in a process of its own ---

int MeasureSavePeak(const std::string& folder) {
    g_folder = folder;
    const std::vector<std::string> files = PageFiles(300);
    UseProgramDatabase(FreshDatabase("peak.db"));
    const double before = PeakResidentBytes();
    const bool stored = DirectSave(files);
    const double peak = PeakResidentBytes();
    const double pages = static_cast<double>(BytesOf(files));
    std::printf("Direct save of 300 pages (%.0f MiB of page files)%s: peak memory %.0f MiB (%.2f times the pages' "
                "bytes, target under 2: %s), %.0f MiB above the program before the save\n",
                pages / (1 << 20), stored ? "" : " FAILED", peak / (1 << 20), peak / pages,
                peak < 2 * pages ? "met" : "MISSED", (peak - before) / (1 << 20));
    return stored ? 0 : 1;
}

class Owner : public ChannelOwner {
public:
    ui::WorkRunner& Runner() override { return ui::DirectRunner(); }
    void OnServerConnected() override { connected = true; }
    void OnServerConnectFailed() override { failed = true; }
    void OnServerDisconnected() override {}
    bool connected = false;
    bool failed = false;
};

int MeasureSendPeak(const std::string& folder) {
    const fs::path root = fs::path(folder) / "service";
    bench::LayOutService(VELM_PROGRAM_DIR, root);
    const bench::HeadlessService service = bench::StartHeadlessService(root);
    const int port = service.port;
    if (port == 0) {
        std::printf("Client sending a record of 300 pictures: VELMServer did not start\n");
        bench::StopHeadlessService(service);
        return 1;
    }
    int status = 1;
    {
        Owner owner;
        CDataChannel channel;
        channel.Connect(owner, "127.0.0.1", port);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!owner.connected && !owner.failed && std::chrono::steady_clock::now() < deadline) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        }
        // The record as the direct save hands it to the store: its pictures in memory.
        forms::RecordExtras extras;
        for (int i = 0; i < kSentPages; ++i) {
            auto bytes = std::make_shared<std::vector<std::uint8_t>>(kSentPageBytes);
            for (std::size_t k = 0; k < bytes->size(); k += 4096) {
                (*bytes)[k] = static_cast<std::uint8_t>(i + k);
            }
            const std::string id = "S1-" + std::to_string(i);
            extras.files.push_back({"PAGE" + id, id, id + ".jpg", "", "admin", "", "2024-03-01", "", bytes});
        }
        forms::ArchiveRecord record;
        record.rid = "P1";
        record.wjm = "01.纸质档案";
        record.lx = "1";
        record.wid = "S1";
        const auto document = std::make_shared<const std::vector<std::uint8_t>>(g_document.begin(), g_document.end());
        const double recordBytes = static_cast<double>(kSentPages) * kSentPageBytes + document->size();
        const double before = PeakResidentBytes();
        const forms::StoreOutcome outcome = forms::StoreArchiveRow(channel, record, {document, {}}, extras);
        const double peak = PeakResidentBytes();
        std::printf("Client sending a record of %d pictures (%.0f MiB)%s: peak memory %.0f MiB (%.2f times the "
                    "record, target under 2: %s), %.0f MiB above the client with the record made\n",
                    kSentPages, recordBytes / (1 << 20), outcome.Stored() ? "" : (" FAILED: " + outcome.error).c_str(),
                    peak / (1 << 20), peak / recordBytes, peak < 2 * recordBytes ? "met" : "MISSED",
                    (peak - before) / (1 << 20));
        status = outcome.Stored() ? 0 : 1;
    }
    bench::StopHeadlessService(service);
    return status;
}

void RunInOwnProcess(const char* argument) {
    std::fflush(stdout);
    std::string self = fs::read_symlink("/proc/self/exe").string();
    std::string flag = argument;
    std::string folder = g_folder.string();
    char* args[] = {self.data(), flag.data(), folder.data(), nullptr};
    pid_t child = 0;
    if (posix_spawn(&child, self.c_str(), nullptr, nullptr, args, environ) == 0) {
        int status = 0;
        waitpid(child, &status, 0);
    }
}

// The two sides timed in turns on the scans of `pages` pages; the ratio line, judged for 20 pages.
void PrintDirectSave(int pages, const char* where) {
    const std::vector<std::string> files = PageFiles(pages);
    const int rounds = pages == 20 ? 5 : 2;
    const auto [ours, anchor] =
        bench::BestInTurns([&] { return OursMs(files); }, [&] { return AnchorMs(files); }, rounds);
    std::printf("Direct save of %d scanned pages%s (%.1f MiB of files): ours %.0f ms, libjpeg-turbo + SQLite %.0f ms, "
                "ratio %.2f%s\n",
                pages, where, static_cast<double>(BytesOf(files)) / (1 << 20), ours, anchor, ours / anchor,
                pages == 20
                    ? (ours / anchor <= kTargetRatio ? " (target at most 1.5: met)" : " (target at most 1.5: MISSED)")
                    : "");
    std::fflush(stdout);
}

// Keeps this process, and every thread it starts, on the first core it may use.
bool OnOneCore() {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0) {
        return false;
    }
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            cpu_set_t one;
            CPU_ZERO(&one);
            CPU_SET(cpu, &one);
            return ::sched_setaffinity(0, sizeof one, &one) == 0;
        }
    }
    return false;
}

void SetUpProgram() {
    gdi::FontMap::Install();
    const fs::path runtime = g_folder / "runtime";
    fs::create_directories(runtime);
    fs::permissions(runtime, fs::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (g_folder / "config").c_str(), 1);
    theApp.m_strLoginUser = "admin";
}

void BM_DirectSaveOf20Pages(benchmark::State& state) {
    const std::vector<std::string> files = PageFiles(20);
    for (auto _ : state) {
        state.SetIterationTime(OursMs(files) / 1000.0);
    }
}
BENCHMARK(BM_DirectSaveOf20Pages)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    ui::MessageCollector quiet;
    if (argc == 3 && std::strcmp(argv[1], kSavePeakArgument) == 0) {
        g_folder = argv[2];
        SetUpProgram();
        return MeasureSavePeak(argv[2]);
    }
    if (argc == 3 && std::strcmp(argv[1], kOneCoreArgument) == 0) {
        g_folder = argv[2];
        SetUpProgram();
        return OnOneCore() ? (PrintDirectSave(20, " on one core"), 0) : 1;
    }
    if (argc == 3 && std::strcmp(argv[1], kSendPeakArgument) == 0) {
        return MeasureSendPeak(argv[2]);
    }
    char pattern[] = "/tmp/velm-bench-scanned-XXXXXX";
    g_folder = ::mkdtemp(pattern);
    SetUpProgram();
    MakeScans();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();

    for (int pages : {20, 300}) {
        PrintDirectSave(pages, "");
    }
    // Our save spreads the pages' pictures over the cores and the bare loop makes them on one: the same
    // comparison on one core weighs the work, not the cores.
    theApp.m_adoDatabase.Close();
    RunInOwnProcess(kOneCoreArgument);
    RunInOwnProcess(kSavePeakArgument);
    RunInOwnProcess(kSendPeakArgument);
    std::error_code ec;
    fs::remove_all(g_folder, ec);
    return 0;
}
