/*
 * Builds the built-in form templates and puts them into the database in two passes over one title
 * list. The first pass builds the pages of each title and saves them to a file, returning at the
 * first failure, so the database is still untouched then. The second pass marks each file with its
 * id and stores it, noting failures but carrying on. Only a run with no store failure reaches the
 * final delete, which drops form templates outside the list of stored ids.
 */
#include "forms/templates/TemplateGenerator.h"

#include "common/db/CDataAccess.h"
#include "common/db/SqlText.h"
#include "forms/catalogue/CTemplateCatalog.h"
#include "forms/templates/CTemplateBuilder.h"
#include "forms/templates/TemplateFileId.h"
#include "forms/templates/TemplateStore.h"
#include "platform/ui/core/MessageBox.h"
#include "platform/ui/core/WorkMonitor.h"

#include <filesystem>
#include <system_error>

namespace forms {

namespace {

constexpr const char* kTemplatesFolder = "Templates";
constexpr const char* kTemplateExtension = ".tmp";
constexpr int kFormTemplate = 0;

// Carries one finished file from the build pass to the store pass; its place in the vector becomes
// the order number.
struct BuiltFile {
    std::string title;
    std::string path;
    std::string id;
};

// Shows the message; the detail (what failed and why) is kept with the result for the tools.
void Tell(TemplateGenerationResult& result, const std::string& text, const std::string& detail = {}) {
    // Both lists grow together, even when the detail is empty, so the same index in each belongs
    // to one message.
    result.messages.push_back(text);
    result.details.push_back(detail);
    ui::MessageBox(text, "提示", ui::MB_OK);
}

} // namespace

const std::vector<std::string>& GeneratedTemplateTitles() {
    // "公职人员因私出国（境）会签单" has a builder but is not generated.
    static const std::vector<std::string> titles = {
        "领导干部廉政档案正卷",
        "领导干部信访举报调查处理情况表",
        "领导干部违纪违规问题调查处理情况表",
        "领导干部受到责任追究、诫勉谈话、廉政谈话情况表",
        "领导干部年度述职述廉及民主测评情况表",
        "领导干部落实党风廉政建设责任制和廉洁自律规定民主测评表",
        "领导干部经济责任审计情况表",
        "领导干部廉政承诺书",
        "领导干部党风廉政建设责任书",
        "领导干部民主生活会发言材料或记录",
        "领导干部执行廉洁自律规定的其他情况",
        "领导干部廉政记分情况",
        "廉政风险防控情况",
        "单位基本情况记载一览表",
        "领导干部执行党风廉政责任制情况自查报告",
        "党员干部办理婚丧事宜请示（报告）表",
    };
    return titles;
}

bool GenerateAllTemplates(CDataAccess& db, const std::string& programFolder, int edition,
                          TemplateGenerationResult* result, const CTemplateLibrary* library, ui::WorkMonitor* monitor) {
    ui::NoWorkMonitor quiet;
    ui::WorkMonitor& progress = monitor != nullptr ? *monitor : quiet;
    // Each title counts twice, once built and once stored. With 16 titles there are 32 steps: the
    // first gives 1 * 100 / 32 = 3, the end of the build pass 50, and the last store 100.
    const int steps = static_cast<int>(GeneratedTemplateTitles().size()) * 2;
    int done = 0;
    const auto step = [&] {
        progress.SetPos(++done * 100 / steps);
        progress.Tick();
    };
    TemplateGenerationResult local;
    TemplateGenerationResult& out = result ? *result : local;
    // Clears what an earlier run left in a result the caller uses again.
    out = {};

    std::filesystem::path folder = std::filesystem::path(programFolder) / kTemplatesFolder;
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
    // The return value of create_directories is no test here, since it is false for a folder that
    // already exists; the error code and the directory check decide.
    if (ec || !std::filesystem::is_directory(folder)) {
        Tell(out, "模板文件夹无法建立：" + folder.string());
        return false;
    }

    std::vector<BuiltFile> built;
    for (const std::string& title : GeneratedTemplateTitles()) {
        FormDocument::PageList pages;
        std::string why;
        if (!CTemplateBuilder::BuildTemplateByTitle(title, pages, edition, &why, library)) {
            Tell(out, "创建电子表格失败", title + ": " + why);
            return false;
        }
        const std::string path = (folder / (title + kTemplateExtension)).string();
        // A template is a document of its own: no open archive, person or view takes part in writing it.
        if (!FormDocument::SaveToFile(FormServices(), path, pages, why)) {
            Tell(out, "保存失败", path + ": " + why);
            return false;
        }
        out.files.push_back(path);
        // The id may come back empty; that is only tested in the store pass, where it skips the
        // one title instead of ending the run.
        built.push_back({title, path, CTemplateCatalog::GetTemplateIdByName(title)});
        step();
    }

    bool allStored = true;
    std::vector<std::string> storedIds;
    for (std::size_t order = 0; order < built.size(); ++order) {
        const BuiltFile& file = built[order];
        if (file.id.empty()) {
            Tell(out, file.title + "没有找到对应的ID");
            allStored = false;
            continue;
        }
        std::string why;
        // A failure here neither skips the file nor clears allStored, because the row takes its id
        // from file.id and not from the mark in the file.
        if (!WriteTemplateFileId(file.path, file.id, why)) {
            Tell(out, why);
        }
        if (!StoreTemplateFile(db, kFormTemplate, file.path, static_cast<int>(order), file.id, file.title, why)) {
            Tell(out, "保存失败", file.title + ": " + why);
            allStored = false;
            continue;
        }
        storedIds.push_back(file.id);
        ++out.stored;
        step();
    }
    if (!allStored) {
        return false;
    }
    // The generated templates replace every other form template.
    if (!db.Execute("delete from at01 where lx=0 and tid not in (" + SqlQuotedList(storedIds) + ")")) {
        Tell(out, "保存失败", db.m_strError);
        return false;
    }
    return true;
}

} // namespace forms
