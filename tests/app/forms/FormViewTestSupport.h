#pragma once

#include "../AppTestSupport.h"
#include "../WindowServicesDouble.h"
#include "app/forms/CReportView.h"
#include "app/forms/ReportViewOwner.h"
#include "app/shell/CVELMApp.h"
#include "common/db/CAdoDatabase.h"
#include "forms/hooks/FormServices.h"
#include "forms/model/CObjLayer.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/store/ArchiveStore.h"
#include "forms/store/ScannedRecord.h"
#include "platform/ui/Dialog.h"
#include "platform/ui/DialogSeam.h"
#include "platform/ui/core/MessageBox.h"
#include "tests/common/system/ProcessTestSupport.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QWidget>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace formviewtest {

using forms::CObjLayer;
using forms::CObjLayerCellItem;
using forms::CObjPageItem;

// The staged system database: the empty database with the built-in templates generated into it.
inline std::string TemplateDatabaseFile() {
    return VELM_PROGRAM_DIR "/data/TORVANData.db";
}

// What the archive window would be to the view: it records the calls.
class RecordingOwner : public ReportViewOwner {
public:
    bool viewer = false;
    std::vector<std::string> calls;
    std::string text;
    std::string textError; // set: the office program fails with it
    int textReads = 0;     // each one a run of the office program

    bool CreateViewerControl(int kind) override {
        calls.push_back("CreateViewerControl " + std::to_string(kind));
        return viewer;
    }
    void RefreshWarningMark() override { calls.push_back("RefreshWarningMark"); }
    void ClearAutoScrollCheck() override { calls.push_back("ClearAutoScrollCheck"); }

protected:
    bool DoInvokeViewer(const std::string& method, const std::vector<std::string>& arguments,
                        std::string& error) override {
        std::string call = method;
        for (const auto& a : arguments) {
            call += " " + a;
        }
        calls.push_back(call);
        if (!viewer) {
            error = "没有文档查看器";
        }
        return viewer;
    }
    bool DoViewerText(std::string& taken, std::string& error) override {
        ++textReads;
        taken = textError.empty() ? text : std::string();
        error = textError;
        return textError.empty();
    }
};

// An application of its own on a private copy of the template database, with one person, a private
// working folder, and a form view in a plain host window.
class FormViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        EnsureApp();
        m_runtime.Use(m_dir.File("runtime"));

        std::error_code ec;
        std::filesystem::copy_file(TemplateDatabaseFile(), m_dir.File("db.db"), ec);
        ASSERT_FALSE(ec) << ec.message();
        ASSERT_TRUE(m_app.m_adoDatabase.Connect(kDbJet, m_dir.File("db.db"), "", "Admin", ""));
        ASSERT_TRUE(m_app.m_adoDatabase.Execute("insert into AD01 (ID,MC,PID,LX,XB,DW,ZW,CSRQ) values "
                                                "('P1','张三','U1',1,'男','财政局','局长','1970-01-01')"));
        m_app.m_pDataAccess = &m_app.m_adoDatabase;
        m_app.m_strLoginUser = "admin";
        m_app.m_bEditable = 1;
        ASSERT_TRUE(m_app.LoadTemplateCatalog(true));
        m_node.ID = "P1";
        m_node.MC = "张三";
        m_node.LX = 1;
        m_node.XB = "男";
        m_node.DW = "财政局";
        m_node.ZW = "局长";
        m_node.CSRQ = "1970-01-01";
        m_windows.persons["P1"] = &m_node;
        m_app.m_pWindows = &m_windows;

        m_host.resize(1000, 800);
        m_view = new CReportView(m_app, &m_host);
        m_view->setGeometry(0, 0, 1000, 800);
        m_view->SetOwner(&m_owner);
        m_view->OnInitialUpdate();
        m_host.show();
    }

    void TearDown() override {
        delete m_view;
        m_view = nullptr;
        m_app.m_pWindows = nullptr;
        m_runtime.Restore();
    }

    // The context of a new main volume of the person.
    void NewMainVolume() {
        CArchiveContext& c = m_app.m_curArchive;
        c.Clear();
        c.m_nKind = kArchiveForm;
        c.m_strRID = "P1";
        c.m_pOwnerNode = &m_node;
        c.m_strWJM = m_app.m_templateCatalog.m_arrMainVolume.at(0).strName;
        c.m_strQSRQ = "2024-03-01";
    }

    std::string Value(const std::string& sql) { return m_app.m_adoDatabase.QueryValue(sql); }
    std::vector<std::string> Row(const std::string& sql) {
        std::vector<std::string> values;
        m_app.m_adoDatabase.QueryFirstRow(sql, values);
        return values;
    }

    // The first cell of the view whose id (or, without one, text) is given.
    CObjLayerCellItem* CellWithId(std::string_view id) {
        return dynamic_cast<CObjLayerCellItem*>(m_view->FindCellById(std::string(id)));
    }

    // The application object of Qt comes before every widget and font below.
    struct QtFirst {
        QtFirst() { EnsureApp(); }
    } m_qtFirst;
    adotest::TempDir m_dir;
    PrivateRuntimeFolder m_runtime;
    CVELMApp m_app;
    OrgNode m_node;
    // The main window the person of a form is found in.
    WindowServicesDouble m_windows;
    ui::MessageBoxSeam m_messages;
    ui::DialogSeam m_dialogs;
    RecordingOwner m_owner;
    QWidget m_host;
    CReportView* m_view = nullptr;
};

// A stored scanned record of the person P1 as the record store writes one: a picture page for each picture,
// each picture a row of AD03.
inline bool StoreScannedRecord(CDataAccess& db, const std::string& wid,
                               const std::vector<forms::PictureBytes>& pictures) {
    forms::FormDocument::PageList pages;
    forms::RecordExtras extras;
    for (std::size_t i = 0; i < pictures.size(); ++i) {
        auto page = std::make_unique<CObjPageItem>();
        page->m_pageKind = CObjPageItem::kPicturePage;
        page->m_imageId = wid + "-" + std::to_string(i);
        extras.files.push_back({page->m_secondId, page->m_imageId, page->m_imageId + ".jpg", "", "admin", "",
                                "2024-03-01", "", pictures[i]});
        pages.push_back(std::move(page));
    }
    std::string error;
    const auto document = forms::WriteDocumentBytes({}, pages, error);
    forms::ArchiveRecord record;
    record.rid = "P1";
    record.wjm = "纸质档案";
    record.lx = std::to_string(kArchiveScan);
    record.wid = wid;
    return document && forms::StoreArchiveRow(db, record, {document, {}}, extras).Stored();
}

// A scanned sheet of one colour as the scanner gives it (A4 at 100 dpi), in JPEG.
inline forms::PictureBytes SheetJpeg(const QColor& colour) {
    QImage sheet(827, 1169, QImage::Format_RGB32);
    sheet.fill(colour);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    sheet.save(&buffer, "JPG");
    return std::make_shared<const std::vector<std::uint8_t>>(jpeg.begin(), jpeg.end());
}

// The pictures of a scanned record of so many pages, the colours in turn (each colour's sheet made once).
inline std::vector<forms::PictureBytes> ColouredSheets(int pages, const std::vector<QColor>& colours) {
    std::vector<forms::PictureBytes> sheets;
    for (const QColor& colour : colours) {
        sheets.push_back(SheetJpeg(colour));
    }
    std::vector<forms::PictureBytes> pictures;
    for (int i = 0; i < pages; ++i) {
        pictures.push_back(sheets[static_cast<std::size_t>(i) % sheets.size()]);
    }
    return pictures;
}

// A page of one table of the given rows: a caption in column 1 and the given kinds after it.
inline std::unique_ptr<CObjPageItem> TablePage(const std::vector<std::vector<int>>& kinds, const std::string& prefix) {
    auto page = std::make_unique<CObjPageItem>();
    CObjLayer* table = page->m_rootLayer.AddChildLayer(1);
    int columns = 1;
    for (const auto& row : kinds) {
        columns = std::max<int>(columns, static_cast<int>(row.size()) + 1);
    }
    table->SetGrid(static_cast<int>(kinds.size()), columns, {}, {});
    for (std::size_t r = 0; r < kinds.size(); ++r) {
        const int row = static_cast<int>(r) + 1;
        table->AddCell(row, 1, "标签" + std::to_string(row), CObjLayerCellItem::kCaption);
        for (std::size_t c = 0; c < kinds[r].size(); ++c) {
            CObjLayerCellItem* cell = table->AddCell(row, static_cast<int>(c) + 2, "", kinds[r][c]);
            cell->m_id = prefix + "-" + std::to_string(row) + "-" + std::to_string(c + 2);
            if (kinds[r][c] == CObjLayerCellItem::kChoice) {
                cell->m_choices = {"甲", "乙", "丙"};
            }
        }
    }
    return page;
}

} // namespace formviewtest
