#pragma once

#include <functional>
#include <optional>
#include <string>

// The dialogs and viewers that clicks on cells open. They belong to the archive subsystem, which fills
// this in; this base cancels every dialog, opens no viewer and finds Excel and Word installed.
namespace ui {
class WorkRunner;
}

namespace forms {

struct UploadChoice {
    std::string path;
    std::string remark;
    std::string date;
};

struct AddAttachmentChoice {
    std::string documentNumber;
    std::string path; // possibly empty
};

class CellDialogs {
public:
    virtual ~CellDialogs() = default;

    // The runner under which a click's long work runs (reading and fitting a chosen photo): the program's,
    // with its wait window.
    virtual ui::WorkRunner& Runner() = 0;

    // The open-file dialog for a photo ("JPG文件 (*.jpg)|*.jpg|", "请选择一个照片文件").
    virtual std::optional<std::string> ChoosePhotoFile() { return std::nullopt; }
    // The upload dialog "上传附件".
    virtual std::optional<UploadChoice> UploadAttachment() { return std::nullopt; }
    // The dialog "添加附件..."; its button "删除原有文件" calls removeOldFiles at once, whatever the
    // dialog's answer.
    virtual std::optional<AddAttachmentChoice> AddAttachment(const std::function<void()>& removeOldFiles) {
        (void)removeOldFiles;
        return std::nullopt;
    }

    // Viewers of one attachment: its AD03 id and the local path of a file not yet stored.
    virtual void OpenImagePreview(const std::string& fileId, const std::string& pendingFile) {
        (void)fileId;
        (void)pendingFile;
    }
    virtual void OpenPdfViewer(const std::string& fileId, const std::string& pendingFile) {
        (void)fileId;
        (void)pendingFile;
    }
    virtual void OpenOfficeViewer(const std::string& fileId, const std::string& pendingFile) {
        (void)fileId;
        (void)pendingFile;
    }

    // Empty when the program is present, else the text to show. Plain calls over protected hooks: a compiler does
    // not look through a virtual call for a dropped result.
    [[nodiscard]] std::string CheckExcelInstalled() { return DoCheckExcelInstalled(); }
    [[nodiscard]] std::string CheckWordInstalled() { return DoCheckWordInstalled(); }

protected:
    virtual std::string DoCheckExcelInstalled() { return {}; }
    virtual std::string DoCheckWordInstalled() { return {}; }
};

} // namespace forms
