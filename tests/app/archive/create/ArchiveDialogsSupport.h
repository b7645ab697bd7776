#pragma once

#include "../../forms/FormViewTestSupport.h"
#include "app/archive/ArchiveDialogs.h"
#include "app/archive/viewers/ArchiveViewerHost.h"
#include "common/file/FolderBrowser.h"
#include "platform/office/DocumentConverter.h"
#include "platform/office/viewer/OfficeViewer.h"
#include "platform/ui/FileDialog.h"

#include <QImage>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace archivetest {

inline const std::string kFixtures = VELM_FIXTURES_DIR "/archives/";

inline std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return bytes.str();
}

// The archive window as the form view sees it: its viewer host in the window's pane.
class WindowOwner : public ReportViewOwner {
public:
    explicit WindowOwner(QWidget* pane) : host(pane) {}
    bool CreateViewerControl(int kind) override {
        const bool made = host.CreateViewerControl(kind);
        host.SetGeometry(QRect(0, 0, 1000, 800));
        return made;
    }
    bool ViewerHoldsDocument() const override { return host.HoldsDocument(); }
    ArchiveViewerHost host;

protected:
    bool DoInvokeViewer(const std::string& method, const std::vector<std::string>& arguments,
                        std::string& error) override {
        return host.InvokeViewer(method, arguments, error);
    }
    bool DoViewerText(std::string& text, std::string& error) override { return host.ViewerText(text, error); }
};

// The form view's test fixture with the selected person, the archive window's viewers (the office
// program stood in for by a script) and the archive subsystem's dialogs.
class ArchiveDialogsTest : public formviewtest::FormViewTest {
protected:
    void SetUp() override {
        FormViewTest::SetUp();
        QDir().mkpath(QStringLiteral(VELM_SCREENS_DIR "/archives"));
        m_windows.Select(&m_node);
        office::SetConverterProgram(kFixtures + "fake-soffice.sh");
        office::OfficeViewer::SetCacheFolder(m_dir.File("pdf-cache"));
        m_window = std::make_unique<WindowOwner>(&m_host);
        m_view->SetOwner(m_window.get());
    }
    void TearDown() override {
        m_view->SetOwner(nullptr);
        m_window.reset();
        office::SetConverterProgram({});
        office::OfficeViewer::SetCacheFolder({});
        FormViewTest::TearDown();
    }

    // What the archive window does with a new archive (a scanned one made of the pages its dialog handed back, a
    // Word, Excel or PDF one of the document): open it, then store it.
    bool OpenAndStore(const std::vector<std::string>& scannedPages = {}, const std::string& documentFile = {}) {
        return m_view->OpenArchive(true, scannedPages, documentFile) && m_view->OnSaveArchive();
    }
    std::vector<std::string> Stored(const std::string& wid) {
        return Row("select LX,WJM,QSRQ,BZ,ZDJH,TID,RID,NR from ad02 where wid='" + wid + "'");
    }
    std::string StoredBytes(const std::string& wid) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        if (!m_app.m_adoDatabase.OpenRecordset("select sj from ad02 where wid='" + wid + "'", rs) || rs->IsEOF()) {
            return {};
        }
        const ado::Variant value = rs->GetCollect("sj");
        if (value.GetKind() != ado::Variant::Kind::Bytes) {
            return {};
        }
        return std::string(value.AsBytes().begin(), value.AsBytes().end());
    }
    void AddFormName(const std::string& tid, const std::string& name, int kind, int order) {
        ASSERT_TRUE(m_app.m_adoDatabase.Execute("insert into at01 (xh,tid,tmc,qx,lx,tcrc) values (" +
                                                std::to_string(order) + ",'" + tid + "','" + name + "',0," +
                                                std::to_string(kind) + ",'')"));
    }
    // A JPEG page picture in the folder.
    static void MakeJpeg(const std::string& path, Qt::GlobalColor colour) {
        QImage picture(120, 160, QImage::Format_RGB32);
        picture.fill(colour);
        ASSERT_TRUE(picture.save(QString::fromStdString(path), "JPG"));
    }

    ui::FileDialogSeam m_files;
    FolderBrowserSeam m_folders;
    std::unique_ptr<WindowOwner> m_window;
    // What the last creation dialog handed back: the page pictures or the document.
    std::vector<std::string> m_scannedPages;
    std::string m_documentFile;
};

} // namespace archivetest
