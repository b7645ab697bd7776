#pragma once

#include <QWidget>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QLabel;
class QPushButton;
class QTimer;

namespace ui {
class WorkRunner;
}

namespace pdf {
class PdfViewer;
}

// The Word and Excel viewer. Open takes a working copy of the file in the program's own working folder
// and shows the PDF that the office program makes of it (through the runner of long work it is given, so
// the window never freezes; a document converted before comes from the conversion cache at once); opened for editing,
// the button "编辑" hands the working copy to the desktop's office program, and every save there shows the document
// again. Save writes the working copy to a path, refusing while the office program still holds it. Hosts call it by
// name with text arguments (see Invoke).
namespace office {

class OfficeViewer : public QWidget {
public:
    static constexpr const char* kConversionFailed = "文档转换失败，无法显示该文件！";
    static constexpr const char* kStillOpen = "请先在办公软件中保存并关闭该文档，然后再保存档案！";
    static constexpr const char* kEditCaption = "编辑";
    static constexpr const char* kNoDocument = "没有打开的文档";

    // The copy, the conversion and the text run through the runner; the program gives its own.
    explicit OfficeViewer(ui::WorkRunner& runner, QWidget* parent = nullptr);
    ~OfficeViewer() override;

    // Why the last Load failed: a working folder or copy that could not be made (nothing is held), or a copy the
    // office program could not show (the copy is held, and Save still writes it).
    enum class Failure { None, Folder, Copy, Unreadable, NoProgram, TimedOut };

    // Takes the working copy and shows it; a file that cannot be shown shows kConversionFailed, its name and
    // why in a message. The name is the document's own (an attachment's stored name when the path is a copy of
    // it); empty, the file's. False when no working copy could be taken or the file could not be shown.
    [[nodiscard]] bool Open(const std::string& path, bool readOnly, const std::string& name = {});
    // The same without a message: false with the reason in the clerk's words (LastFailure says which; what the
    // office program printed is ConverterOutput(), for the log).
    [[nodiscard]] bool Load(const std::string& path, bool readOnly, std::string& error);
    Failure LastFailure() const { return m_failure; }
    const std::string& ConverterOutput() const { return m_strOutput; }
    // Writes the working copy to the path (atomically); false with the reason while the office program holds
    // the copy (kStillOpen), without an open document, when the path exists and overwrite is false, or when
    // the copy cannot be written.
    [[nodiscard]] bool Save(const std::string& path, bool overwrite, std::string& error);
    // Closes the document and removes the working copy.
    void Close();
    bool IsOpen() const { return !m_strWorkingCopy.empty(); }
    const std::string& WorkingCopy() const { return m_strWorkingCopy; }
    bool IsReadOnly() const { return m_bReadOnly; }
    // Whether the office program holds the working copy now (its lock file exists).
    bool IsHeldByOfficeProgram() const;

    // The document's text: a workbook's cells sheet by sheet, as displayed, or a document's text. False with the
    // reason without an open document, or when the office program could not give it: it failed or ran past its
    // time (what it printed is ConverterOutput()).
    [[nodiscard]] bool ActiveDocumentText(std::string& text, std::string& error);

    // Hands the working copy to the desktop's office program ("编辑").
    bool EditInOfficeProgram();
    // Converts and shows the working copy again; true when it is shown. Called while a conversion runs, it
    // answers false and the copy is converted once more after that one.
    bool Refresh();

    void SetTitlebar(bool show);
    void SetMenubar(bool show) { m_bMenubar = show; }

    // Calls a method by name, every argument as text: "Open" (path, read-only "true"/"false"), "Save"
    // (path, overwrite), "Close", and the properties "ActivationPolicy", "Menubar", "Titlebar",
    // "BorderStyle". False for an unknown name, missing arguments or a failing call, whose reason an open or a
    // save shows in a message.
    bool Invoke(const std::string& method, const std::vector<std::string>& arguments);

    pdf::PdfViewer& Pages() { return *m_pages; }

    // Tests: another folder for the conversion cache of every viewer; empty restores the user's.
    static void SetCacheFolder(const std::string& folder);
    QPushButton* EditButton() const { return m_edit; }

private:
    void WatchWorkingCopy();
    void OnWorkingCopyChanged();
    bool ShowWorkingCopy();
    bool Fail(Failure failure, std::string reason, std::string& error);

    ui::WorkRunner& m_runner;
    pdf::PdfViewer* m_pages = nullptr;
    QWidget* m_bar = nullptr;
    QLabel* m_title = nullptr;
    QPushButton* m_edit = nullptr;
    QFileSystemWatcher* m_watcher = nullptr;
    QTimer* m_settle = nullptr;
    std::string m_strFolder;
    std::string m_strWorkingCopy;
    std::string m_strShownPdf;
    std::string m_strError;  // why the working copy was not shown last
    std::string m_strOutput; // what the office program printed when it last failed
    Failure m_failure = Failure::None;
    long long m_shownStamp = 0;
    bool m_bReadOnly = true;
    bool m_bRefreshing = false;
    bool m_bRefreshPending = false;
    bool m_bTitlebar = true;
    bool m_bMenubar = true;
};

} // namespace office
