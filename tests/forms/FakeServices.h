/*
 * Two in-memory implementations of the session and view interfaces that form code reaches through
 * its services object. A test presets the public fields, hands the fakes to the code under test,
 * and then reads back the counters and lists that the overrides filled. The plain getters return
 * the preset fields as they are, while some state runs both ways: an owner field or warning level
 * set by the code is what the matching getter returns next. Nothing is ever reset, so counts and
 * lists add up over the life of one fake.
 */
#pragma once

#include "forms/hooks/FormServices.h"
#include "forms/model/CObjBase.h"

#include <map>
#include <string>
#include <utility>
#include <vector>

// Recording stand-ins for the application, the archive context, the store and the form view.
namespace formstest {

class FakeSession : public forms::ArchiveSession {
public:
    bool editMode = false;
    int edition = 0;
    bool hasOwner = false;
    // The transparent comparator std::less<> lets OwnerField search with a string_view without
    // first building a std::string.
    std::map<std::string, std::string, std::less<>> owner;
    bool sourceReading = false;
    std::string sourceId;
    bool freshTemplate = false;
    std::string templateId;
    std::string fullText;
    int warningKindCleared = 0;
    int modified = 0;
    std::string highlight;
    forms::PageMargins margins;
    std::vector<std::string> queries;
    std::map<std::string, std::vector<std::vector<std::string>>> ad03; // by pid
    std::map<std::string, std::string> blobs;
    int blobReads = 0;
    std::vector<std::pair<std::string, std::vector<std::vector<std::string>>>> statTables;
    std::int32_t stamp = 0;

    bool IsEditMode() const override { return editMode; }
    void SetArchiveModified() override { ++modified; }
    std::string UserName() const override { return "admin"; }
    std::string HighlightText() const override { return highlight; }
    int Edition() const override { return edition; }
    forms::PageMargins Margins() const override { return margins; }
    void SetDocumentStamp(std::int32_t s) override { stamp = s; }
    void AddStatTable(const std::string& name, const std::vector<std::vector<std::string>>& rows) override {
        statTables.emplace_back(name, rows);
    }
    bool HasOwner() const override { return hasOwner; }
    // A column that is absent and a column stored as empty text both read as an empty string, so
    // callers cannot tell them apart.
    std::string OwnerField(std::string_view column) const override {
        auto it = owner.find(column);
        return it == owner.end() ? std::string() : it->second;
    }
    void SetOwnerField(std::string_view column, const std::string& value) override {
        // Unlike find, operator[] needs a real std::string key. An existing value is overwritten
        // and a missing column is created.
        owner[std::string(column)] = value;
    }
    bool IsSourceReading() const override { return sourceReading; }
    std::string SourceRecordId() const override { return sourceId; }
    bool IsFreshTemplate() const override { return freshTemplate; }
    std::string TemplateId() const override { return templateId; }
    void AppendFullText(const std::string& text) override { fullText += text; }
    void ClearWarningKind() override { ++warningKindCleared; }
    std::string FillingDate() const override { return "2024-05-06"; }
    // A missing blob gives nullopt, while a blob stored with no bytes gives an engaged empty
    // string. The counter rises before the lookup, so misses count as reads too.
    std::optional<std::string> ReadImageBlob(const std::string& fileId) override {
        ++blobReads;
        auto it = blobs.find(fileId);
        if (it == blobs.end()) {
            return std::nullopt;
        }
        return it->second;
    }
    // There are three outcomes: nullopt when the statement has no pid condition, an engaged empty
    // list for an unknown pid, and the preset rows otherwise. The statement is recorded first, so
    // a query that yields nothing is still visible to the test.
    std::optional<std::vector<std::vector<std::string>>> QueryRows(const std::string& sql) override {
        queries.push_back(sql);
        auto at = sql.find("pid='");
        if (at == std::string::npos) {
            return std::nullopt;
        }
        // The condition must end the statement, because everything after the opening quote except
        // the last character is taken as the pid. For "pid='F1'" the position is 0 and the size 8,
        // so substr(5, 2) gives F1.
        std::string pid = sql.substr(at + 5, sql.size() - at - 6);
        auto it = ad03.find(pid);
        if (it == ad03.end()) {
            return std::vector<std::vector<std::string>>{};
        }
        return it->second;
    }
};

class FakeView : public forms::ItemView {
public:
    double zoom = 1.0;
    int clickMode = kClickEdit;
    int request = kMoveRight;
    bool printing = false;
    // This is a borrowed pointer: the page or layer that owns the cell must outlive its use
    // through the view.
    forms::CObjLayerCellItem* current = nullptr;
    std::vector<std::pair<std::string, std::string>> remembered;
    std::vector<std::pair<forms::CObjBase*, std::string>> idValues;
    std::vector<std::pair<forms::CObjBase*, std::string>> applied;
    std::map<std::string, std::string> carried;
    std::vector<forms::CObjBase*> cellsById;
    int warningLevel = 0;
    std::string warningText;
    int editorPlaced = 0;
    int movedUp = 0;
    std::vector<forms::Rect> repaints;

    double Zoom() const override { return zoom; }
    bool IsPrinting() const override { return printing; }
    int ClickMode() const override { return clickMode; }
    int NavigationRequest() const override { return request; }
    forms::CObjLayerCellItem* CurrentCell() const override { return current; }
    void PlaceCellEditor() override { ++editorPlaced; }
    void QueueRepaint(const forms::Rect& rect) override { repaints.push_back(rect); }
    void MoveCurrentCellUp() override { ++movedUp; }
    void RememberCellValue(const std::string& id, const std::string& text) override {
        // Repeated ids are kept as separate entries in call order, so a test can check both how
        // often and in what order values were remembered.
        remembered.emplace_back(id, text);
    }
    void AddIdValue(forms::CObjBase* item, const std::string& id) override { idValues.emplace_back(item, id); }
    // Taking consumes the value, so a second call with the same id returns empty text. The values
    // come from carried, which the test fills itself; what RememberCellValue records does not turn
    // up here.
    std::string TakeCellValue(const std::string& id) override {
        auto it = carried.find(id);
        if (it == carried.end()) {
            return {};
        }
        // The text is copied out before the erase, which invalidates the iterator.
        std::string value = it->second;
        carried.erase(it);
        return value;
    }
    // Only the request is recorded: the target is left untouched and success is reported whatever
    // the id is.
    bool ApplyCellValue(forms::CObjBase* target, const std::string& id) override {
        applied.emplace_back(target, id);
        return true;
    }
    // The first entry with a matching id wins, so the order of cellsById decides between
    // duplicates. The entries must not be null.
    forms::CObjBase* FindCellById(const std::string& id) override {
        for (auto* item : cellsById) {
            if (item->m_id == id) {
                return item;
            }
        }
        return nullptr;
    }
    int WarningLevel() const override { return warningLevel; }
    void SetWarningLevel(int level) override { warningLevel = level; }
    void SetWarningText(const std::string& text) override { warningText = text; }
};

} // namespace formstest
