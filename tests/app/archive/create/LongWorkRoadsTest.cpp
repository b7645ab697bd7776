// The long work of opening archives and attachments runs through the program's one runner: its wait window
// keeps animating through the work, and a second start still finds the running program after an archive was
// opened. The pictures of a scanned record come from the picture makers, outside any long work, so the clerk's
// input acts.
#include "ArchiveDialogsSupport.h"

#include "app/DesktopStartupServices.h"
#include "app/archive/images/CDlgImagePreview.h"
#include "app/archive/viewers/CDlgOfficeViewer.h"
#include "app/archive/viewers/CDlgPdfViewer.h"
#include "app/work/LongWork.h"
#include "forms/io/WorkingFolder.h"
#include "forms/model/PagePictures.h"
#include "platform/office/ConversionCache.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/ui/DialogSeam.h"
#include "tests/app/StallCheck.h"
#include "tests/app/work/LongWorkRoadSupport.h"

#include <QElapsedTimer>
#include <QTimer>
#include <QWheelEvent>

#include <atomic>
#include <chrono>
#include <memory>

namespace {

using namespace archivetest;
using longworktest::BusyBarWatch;
using longworktest::SlowDataAccess;
using namespace std::chrono_literals;

constexpr int kScannedPages = 8;
// Slow enough that every step of the work outlasts a frame of the busy bar (60 ms).
constexpr auto kSlowRequest = 150ms;

class LongWorkRoads : public ArchiveDialogsTest {
protected:
    void TearDown() override {
        m_app.m_pDataAccess = &m_app.m_adoDatabase;
        ArchiveDialogsTest::TearDown();
    }

    // A stored scanned archive of the person with its pages' pictures in AD03; its WID.
    std::string StoreScannedArchive() {
        std::vector<std::string> pages;
        for (int i = 0; i < kScannedPages; ++i) {
            const std::string page = m_dir.File("page" + std::to_string(i) + ".jpg");
            MakeJpeg(page, i % 2 == 0 ? Qt::white : Qt::yellow);
            pages.push_back(page);
        }
        CArchiveContext& c = m_app.m_curArchive;
        c.Clear();
        c.m_nKind = kArchiveScan;
        c.m_strRID = "P1";
        c.m_pOwnerNode = &m_node;
        c.m_strWJM = "纸质档案";
        c.m_strQSRQ = "2024-03-01";
        EXPECT_TRUE(m_view->OpenArchive(true, pages)) << m_view->LastError();
        EXPECT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
        m_view->ResetView();
        return c.m_strWID;
    }

    // A converter that takes its time, as the office program does with a real document; every run is
    // counted in the file "runs".
    void UseSlowConverter() {
        const std::string script = m_dir.File("slow-soffice.sh");
        std::ofstream(script) << "#!/bin/sh\necho run >> '" << m_dir.File("runs") << "'\nsleep 1\nexec '" << kFixtures
                              << "fake-soffice.sh' \"$@\"\n";
        std::filesystem::permissions(script, std::filesystem::perms::owner_all);
        office::SetConverterProgram(script);
    }
    int ConverterRuns() {
        std::ifstream runs(m_dir.File("runs"));
        int count = 0;
        for (std::string line; std::getline(runs, line);) {
            ++count;
        }
        return count;
    }

    void StoreAttachment(const std::string& id, const std::string& name, const std::string& bytes) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        ASSERT_TRUE(m_app.m_adoDatabase.OpenRecordset("select * from ad03 where 1=0", rs));
        ASSERT_TRUE(rs->AddNew());
        ASSERT_TRUE(rs->GetField("sj").AppendChunk(ado::Variant(ado::Bytes(bytes.begin(), bytes.end()))));
        ASSERT_TRUE(rs->PutCollect("id", ado::Variant(id)));
        ASSERT_TRUE(rs->PutCollect("wjm", ado::Variant(name)));
        ASSERT_TRUE(rs->Update());
        rs->Close();
    }
};

// What the program's own start-up services do, with a record of the raises asked by later starts.
class CountingDesktopServices : public shell::DesktopStartupServices {
public:
    CountingDesktopServices() : shell::DesktopStartupServices({}, {}) {}
    void RaiseRunningWindow(CVELMApp&) override { ++raises; }
    int raises = 0;
};

} // namespace

TEST_F(LongWorkRoads, ASecondStartAfterAnArchiveWasOpenedRaisesTheRunningProgram) {
    CountingDesktopServices first;
    m_app.SetServices(&first);
    ASSERT_TRUE(first.AcquireSingleInstance(m_app));
    // The running program opens a new and a stored archive: each empties its working folder.
    NewMainVolume();
    ASSERT_TRUE(m_view->OpenArchive(true)) << m_view->LastError();
    ASSERT_TRUE(m_view->OnSaveArchive()) << m_view->LastError();
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    EXPECT_TRUE(std::filesystem::is_empty(forms::WorkingFolder()));

    CVELMApp later;
    CountingDesktopServices second;
    later.SetServices(&second);
    EXPECT_FALSE(second.AcquireSingleInstance(later)) << "a second start does not run beside the first";
    QElapsedTimer timer;
    timer.start();
    while (first.raises == 0 && timer.elapsed() < 10000) {
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_EQ(first.raises, 1) << "the running program came to the front";
    later.SetServices(nullptr);
    first.ReleaseSingleInstance();
    m_app.SetServices(nullptr);
}

TEST_F(LongWorkRoads, PicturesAreReadByTheMakersAndTheClerksWheelAndCloseActWhileTheNeighboursAreRead) {
    const std::string wid = StoreScannedArchive();
    // The makers' own connection, slow.
    std::unique_ptr<CAdoDatabase> second = m_app.m_adoDatabase.SecondConnection()();
    ASSERT_NE(second, nullptr);
    std::atomic<int> pictureReads{0};
    m_app.m_pStoredPictures = std::make_shared<archive::StoredPictureReader>([&]() -> std::unique_ptr<CDataAccess> {
        auto slow = std::make_unique<SlowDataAccess>(*second, kSlowRequest, "ad03");
        // The clerk turns the wheel and closes the window while a neighbour's picture is read.
        slow->answered = [&] {
            if (++pictureReads != 1) {
                return;
            }
            const QPointF at(500, 400);
            QCoreApplication::postEvent(m_view,
                                        new QWheelEvent(at, m_view->mapToGlobal(at), QPoint(), QPoint(0, -240),
                                                        Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false));
            QMetaObject::invokeMethod(
                &m_host, [this] { m_host.close(); }, Qt::QueuedConnection);
        };
        return slow;
    });
    // The makers read no more once the test's connection and counter are gone.
    struct CloseReader {
        archive::StoredPictureReader& reader;
        ~CloseReader() { reader.Close(); }
    } closeReader{*m_app.m_pStoredPictures};
    m_app.m_curArchive.Clear();
    m_app.m_curArchive.m_nKind = kArchiveScan;
    m_app.m_curArchive.m_strWID = wid;
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    EXPECT_EQ(m_view->PageCount(), kScannedPages);
    EXPECT_EQ(pictureReads, 0) << "the opening reads page 1's picture with its record; the rest follow on the makers";

    QElapsedTimer clock;
    clock.start();
    while ((m_view->PicturesComing() || m_host.isVisible()) && clock.elapsed() < 20000) {
        EXPECT_FALSE(LongWork::IsRunning()) << "no long work holds the clerk's input";
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    EXPECT_GE(pictureReads, 1);
    EXPECT_GT(m_view->GetScrollPosition().y, 0) << "the wheel scrolled the pages";
    EXPECT_FALSE(m_host.isVisible()) << "the close closed the window";
    EXPECT_GT(m_view->Pages()[0]->PictureBytesHeld(), 0u) << "page 1 got its picture";
}

TEST_F(LongWorkRoads, AWordArchiveConvertsOnAWorkerOnceAndOpensAtOnceTheSecondTime) {
    UseSlowConverter();
    const std::string document = m_dir.File("word.doc");
    std::filesystem::copy_file(kFixtures + "word.doc", document);
    CArchiveContext& c = m_app.m_curArchive;
    c.Clear();
    c.m_nKind = kArchiveWord;
    c.m_strRID = "P1";
    c.m_pOwnerNode = &m_node;
    c.m_strWJM = "Word档案";
    c.m_strQSRQ = "2024-03-01";
    {
        BusyBarWatch watch;
        ASSERT_TRUE(OpenAndStore({}, document)) << m_view->LastError();
        EXPECT_GE(watch.paints, 5) << "the window stayed alive through the conversion";
        EXPECT_NE(watch.lastBand, watch.firstBand);
    }
    ASSERT_NE(m_window->host.Viewer(), nullptr);
    const int runs = ConverterRuns();
    EXPECT_GE(runs, 1);

    // The same document opened again: its PDF comes from the cache, without the office program.
    const std::string wid = c.m_strWID;
    c.Clear();
    c.m_nKind = kArchiveWord;
    c.m_strWID = wid;
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(m_view->OpenArchive(false)) << m_view->LastError();
    EXPECT_LT(timer.elapsed(), 1000);
    EXPECT_EQ(ConverterRuns(), runs);
    auto* viewer = dynamic_cast<office::OfficeViewer*>(m_window->host.Viewer());
    ASSERT_NE(viewer, nullptr);
    EXPECT_EQ(viewer->Pages().PageCount(), 1);
}

TEST_F(LongWorkRoads, TheAttachmentViewerKeepsTheWaitWindowMovingThroughTheConversion) {
    UseSlowConverter();
    StoreAttachment("A1", "会议记录.doc", ReadAll(kFixtures + "word.doc"));
    BusyBarWatch watch;
    CDlgOfficeViewer viewer(nullptr, m_app);
    viewer.m_strFileId = "A1";
    ui::DialogSeam seam;
    bool shown = false;
    seam.QueueScript([&](ui::Dialog& dialog) {
        office::OfficeViewer* office = static_cast<CDlgOfficeViewer&>(dialog).Viewer();
        shown = office != nullptr && office->Pages().PageCount() == 1;
        dialog.EndDialog(ui::IDCANCEL);
    });
    viewer.DoModal();
    EXPECT_TRUE(shown);
    EXPECT_GE(watch.paints, 5);
    EXPECT_NE(watch.lastBand, watch.firstBand);
    EXPECT_EQ(ConverterRuns(), 1);
}

TEST_F(LongWorkRoads, ALargeAttachmentIsReadOnAWorker) {
    StoreAttachment("A2", "说明.pdf", ReadAll(kFixtures + "word.pdf"));
    // Reading an attachment of some hundred megabytes takes long.
    SlowDataAccess slow(m_app.m_adoDatabase, apptest::StallCheck::kHeavyStep, "from ad03");
    m_app.m_pDataAccess = &slow;
    CDlgPdfViewer viewer(nullptr, m_app);
    viewer.m_strFileId = "A2";
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& dialog) { dialog.EndDialog(ui::IDCANCEL); });
    {
        apptest::StallCheck stalls;
        viewer.DoModal();
        EXPECT_TRUE(stalls.NoStall());
    }
    EXPECT_EQ(slow.requests, 1);
    EXPECT_TRUE(m_messages.Shown().empty()) << m_messages.Last().text;
}

TEST_F(LongWorkRoads, ThePicturePreviewPaintsItsWaitWindowBetweenItsReads) {
    QImage picture(64, 48, QImage::Format_RGB32);
    picture.fill(Qt::red);
    const std::string file = m_dir.File("photo.jpg");
    ASSERT_TRUE(picture.save(QString::fromStdString(file), "JPG"));
    StoreAttachment("P9", "照片.jpg", ReadAll(file));
    // Both reads of the preview (the picture, then its name) take long: the window is painted after each.
    SlowDataAccess slow(m_app.m_adoDatabase, 400ms);
    m_app.m_pDataAccess = &slow;
    BusyBarWatch watch;
    CDlgImagePreview preview(m_app.m_archiveSession);
    preview.m_strFileId = "P9";
    ui::DialogSeam seam;
    seam.QueueScript([&](ui::Dialog& dialog) {
        static_cast<CDlgImagePreview&>(dialog).Preview().WaitLoad();
        dialog.EndDialog(ui::IDOK);
    });
    preview.DoModal();
    EXPECT_EQ(slow.requests, 2);
    EXPECT_GE(watch.paints, 3);
    EXPECT_NE(watch.lastBand, watch.firstBand);
}

TEST_F(LongWorkRoads, AStoredAttachmentNameNeverLeadsItsCopyOutOfTheWorkingFolder) {
    StoreAttachment("A2", "../../会议.x/记录", ReadAll(kFixtures + "word.doc"));
    ui::MessageBoxSeam messages;
    CDlgOfficeViewer viewer(nullptr, m_app);
    viewer.m_strFileId = "A2";
    ui::DialogSeam seam;
    std::string copy;
    seam.QueueScript([&](ui::Dialog& dialog) {
        copy = static_cast<CDlgOfficeViewer&>(dialog).TemporaryCopy();
        dialog.EndDialog(ui::IDCANCEL);
    });
    viewer.DoModal();
    EXPECT_TRUE(messages.Shown().empty()) << messages.Last().text;
    ASSERT_FALSE(copy.empty());
    EXPECT_EQ(std::filesystem::path(copy).parent_path().string() + "/", forms::WorkingFolder());
}
