#pragma once

#include "app/controls/CCellDate.h"
#include "app/controls/CStripedListBox.h"
#include "app/dialogs/CSkinDialog.h"
#include "common/widgets/CSkinButton.h"

#include <string>

class CVELMApp;
class WindowServices;

// A new archive made of an existing document for the selected person: a form name of the dialog's kind
// (Excel 2, Word 3, PDF 4), the file, the creation date and a remark. OK hands the file to the archive
// window, which shows it in its viewer and stores it. The three dialogs differ only in what Kind gives.
class CDlgNewFileArchive : public CSkinDialog {
public:
    struct Kind {
        int templateId;
        int archiveKind;
        const char* caption;
        const char* captionSuffix;
        const char* fileDialogTitle;
        const char* filter;
        bool officeCheck; // Excel and Word need the office program; our PDF viewer needs none
    };
    static const Kind kExcel;
    static const Kind kWord;
    static const Kind kPdf;

    CDlgNewFileArchive(const Kind& kind, QWidget* parent, CVELMApp& app, WindowServices& windows);
    ~CDlgNewFileArchive() override;

    CStripedListBox m_listForms;
    bool m_bFormsUnread = false; // the list of forms could not be read
    CCellDate m_date;
    CSkinButton m_btnOK;
    CSkinButton m_btnClose;
    CSkinButton m_btnBrowse;
    std::string m_strRemark;
    std::string m_strFilePath;

    void OnBrowse();
    // The document OK took: the archive window that opens after OK shows it and stores it.
    const std::string& DocumentFile() const { return m_strDocument; }

protected:
    bool OnInitDialog() override;
    void OnOK() override;

private:
    const Kind& m_kind;
    CVELMApp& m_app;
    WindowServices& m_windows;
    std::string m_strDocument;
};

class CDlgNewXlsArchive : public CDlgNewFileArchive {
public:
    CDlgNewXlsArchive(QWidget* parent, CVELMApp& app, WindowServices& windows)
        : CDlgNewFileArchive(kExcel, parent, app, windows) {}
};

class CDlgNewDocArchive : public CDlgNewFileArchive {
public:
    CDlgNewDocArchive(QWidget* parent, CVELMApp& app, WindowServices& windows)
        : CDlgNewFileArchive(kWord, parent, app, windows) {}
};

class CDlgNewPdfArchive : public CDlgNewFileArchive {
public:
    CDlgNewPdfArchive(QWidget* parent, CVELMApp& app, WindowServices& windows)
        : CDlgNewFileArchive(kPdf, parent, app, windows) {}
};
