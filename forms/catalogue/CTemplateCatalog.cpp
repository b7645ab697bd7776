/*
 * Loads the form templates from the database, pairs them with the form list of the program's
 * edition, and answers look-ups by name and checks of rights. The edition decides the numbered
 * names; each is matched to a database row first and only then given its display name. The two
 * member lists act as a cache that is filled once and refilled on request. Look-ups by report name
 * work on these lists and need them loaded, while look-ups by form name use the built-in table
 * alone.
 */
#include "forms/catalogue/CTemplateCatalog.h"

#include "common/db/CDataAccess.h"
#include "common/text/CFuncString.h"
#include "forms/catalogue/BuiltInTemplates.h"
#include "forms/util/MessageTitle.h"
#include "platform/ui/core/MessageBox.h"

#include <cstdio>

namespace {

constexpr const char* kCatalogueQuery = "select tid,tmc,qx from at01 where lx=";
constexpr int kFormTemplateKind = 0;
constexpr const char* kMainVolumeEntry = "01.领导干部廉政档案正卷";
constexpr const char* kIdNotFound = "对应的ID号没有找到！";
constexpr const char* kNoSuchReportName = "GetAT01_TIDByReportName为空";

// The edition lists give the order and the numbers the forms are shown with. Names are matched to
// database rows by containment, so the number in front does not disturb the match.
const std::vector<std::string> kEdition4 = {
    "01.领导干部信访举报调查处理情况表",
    "02.领导干部违纪违规问题调查处理情况表",
    "03.领导干部受到责任追究、诫勉谈话、廉政谈话情况表",
    "04.领导干部落实党风廉政建设责任制和廉洁自律规定民主测评表",
    "05.领导干部执行党风廉政责任制情况自查报告",
    "06.领导干部廉政承诺书",
    "07.领导干部党风廉政建设责任书",
    "08.领导干部民主生活会发言材料或记录",
    "09.领导干部经济责任审计情况表",
    "10.廉政风险防控情况",
};
const std::vector<std::string> kEdition8 = {
    "01.廉政风险防控情况",
    "02.领导干部信访举报调查处理情况表",
    "03.领导干部违纪违规问题调查处理情况表",
    "04.领导干部年度述职述廉及民主测评情况表",
    "05.领导干部受到责任追究、诫勉谈话、廉政谈话情况表",
    "06.领导干部经济责任审计情况表",
};
const std::vector<std::string> kEdition14 = {
    "01.违反审判、执行工作纪律情况",
    "02.领导干部违纪违规问题调查处理情况表",
    "03.领导干部信访举报调查处理情况表",
    "04.领导干部受到责任追究、诫勉谈话、廉政谈话情况表",
};
const std::vector<std::string> kEdition15 = {
    "01.领导干部信访举报调查处理情况表",
    "02.领导干部违纪违规问题调查处理情况表",
    "03.领导干部受到责任追究、诫勉谈话、廉政谈话情况表",
    "04.领导干部年度述职述廉及民主测评情况表",
    "05.领导干部经济责任审计情况表",
    "06.领导干部廉政承诺书",
    "07.领导干部党风廉政建设责任书",
    "08.领导干部民主生活会发言材料或记录",
    "09.领导干部执行廉洁自律规定的其他情况",
    "10.领导干部廉政记分情况",
};
const std::vector<std::string> kEdition18 = {
    "01.领导干部信访举报调查处理情况表",
    "02.领导干部违纪违规问题调查处理情况表",
    "03.领导干部经济责任审计情况表",
};

// A rule applies when the name contains one text, but may replace another, shorter one within it.
struct Renaming {
    int appType;
    const char* contains;
    const char* replace; // nullptr: the contained text itself
    const char* by;
};

// For edition 8, "02.领导干部信访举报调查处理情况表" meets the first rule, which swaps only "表" and gives
// "02.领导干部信访举报调查处理情况登记表". Rules with nullptr swap the whole contained text. Either way the number
// in front survives.
constexpr Renaming kRenamings[] = {
    {8, "领导干部信访举报调查处理情况表", "表", "登记表"},
    {8, "领导干部违纪违规问题调查处理情况表", "表", "登记表"},
    {8, "领导干部受到责任追究、诫勉谈话、廉政谈话情况表", nullptr, "领导干部受到责任追究情况登记表"},
    {8, "廉政风险防控情况", nullptr, "领导干部廉政风险点及防控措施登记表"},
    {8, "领导干部执行党风廉政责任制情况自查报告", nullptr, "领导干部履行党风廉政建设责任制情况自查报告"},
    {8, "领导干部年度述职述廉及民主测评情况表", nullptr, "领导干部履行党风廉政建设责任制情况登记表"},
    {14, "领导干部违纪违规问题调查处理情况表", nullptr, "干部违法违纪问题处理及责任追究情况"},
    {14, "领导干部信访举报调查处理情况表", nullptr, "干部被信访举报及查处情况"},
    {14, "领导干部受到责任追究、诫勉谈话、廉政谈话情况表", nullptr, "干部接受廉政谈话情况"},
    {15, "领导干部廉政记分情况", nullptr, "领导干部廉洁从政考评情况"},
    {15, "领导干部年度述职述廉及民主测评情况表", nullptr, "领导干部落实党风廉政建设责任制情况表"},
    {18, "领导干部经济责任审计情况表", nullptr, "领导干部经济责任审计情况登记表"},
    {18, "领导干部信访举报调查处理情况表", nullptr, "领导干部信访举报调查情况表"},
};

std::string ReplaceAll(std::string text, const std::string& what, const std::string& by) {
    // An empty search text would be found at every position without moving on, and the loop would
    // not end.
    if (what.empty()) {
        return text;
    }
    std::string out;
    std::size_t start = 0;
    for (std::size_t p = text.find(what); p != std::string::npos; p = text.find(what, start)) {
        out.append(text, start, p - start);
        out += by;
        // The search goes on behind the match in the source text, so inserted text is not searched
        // again; "登记表" itself contains "表".
        start = p + what.size();
    }
    out.append(text, start);
    return out;
}

std::string Numbered(int number, const std::string& name) {
    char prefix[16];
    std::snprintf(prefix, sizeof prefix, "%02d.", number);
    return prefix + name;
}

struct At01Row {
    std::string tid;
    std::string tmc;
    std::string qx;
};

// The first row whose form name the numbered name contains; an empty name matches nothing.
const At01Row* MatchRow(const std::vector<At01Row>& rows, const std::string& name) {
    for (const At01Row& row : rows) {
        // The test runs one way: the numbered name must contain the row's name, as "01.X" contains
        // "X". If several rows fit, the first one read wins.
        if (!row.tmc.empty() && name.find(row.tmc) != std::string::npos) {
            return &row;
        }
    }
    return nullptr;
}

TemplateEntry MakeEntry(const std::vector<At01Row>& rows, const std::string& name) {
    // An entry without a row keeps an empty id, which is how ReportFirstMissing recognises it, and
    // the flag "0".
    TemplateEntry entry{"", name, "0"};
    if (const At01Row* row = MatchRow(rows, name)) {
        entry.strId = row->tid;
        entry.strReportFlag = row->qx;
    }
    return entry;
}

void ReportFirstMissing(const std::vector<TemplateEntry>& list) {
    for (const TemplateEntry& entry : list) {
        if (entry.strId.empty()) {
            ui::MessageBox(entry.strName + kIdNotFound, "提示", ui::MB_OK | ui::MB_ICONWARNING);
            // Stops after the first gap, so a list with many missing forms still gives one
            // message.
            return;
        }
    }
}

} // namespace

std::string CTemplateCatalog::GetTemplateIdByName(std::string_view formName) {
    // Drops everything up to the first dot, so "01.X" is looked up as "X"; what remains must equal
    // a table name exactly. An unknown name gives an empty id.
    const std::size_t dot = formName.find('.');
    if (dot != std::string_view::npos) {
        formName.remove_prefix(dot + 1);
    }
    std::size_t count = 0;
    const templates::BuiltInTemplate* table = templates::BuiltInTemplateTable(count);
    for (std::size_t i = 0; i < count; ++i) {
        if (formName == table[i].name) {
            return table[i].id;
        }
    }
    return {};
}

std::vector<std::string> CTemplateCatalog::EditionFormNames(int appType) {
    switch (appType) {
    case 4:
        return kEdition4;
    case 8:
        return kEdition8;
    case 14:
        return kEdition14;
    case 15:
        return kEdition15;
    case 18:
        return kEdition18;
    // Takes a run of the built-in table, from one form name to another with both included, so the
    // table's order matters here.
    case 23: {
        std::vector<std::string> names;
        std::size_t count = 0;
        const templates::BuiltInTemplate* table = templates::BuiltInTemplateTable(count);
        bool inRange = false;
        for (std::size_t i = 0; i < count; ++i) {
            inRange = inRange || std::string_view(table[i].name) == "检察人员个人收入申报情况表";
            if (inRange) {
                // The size is read before the push, so the first form gets "02." and the next
                // "03.".
                names.push_back(Numbered(static_cast<int>(names.size()) + 2, table[i].name));
            }
            if (std::string_view(table[i].name) == "检察人员信访核查情况表") {
                break;
            }
        }
        return names;
    }
    default: {
        // Works on a copy, so the shared list stays at ten names. An eleventh is added for all the
        // remaining editions, a twelfth only for 0, 12 and 19.
        std::vector<std::string> names = kEdition15;
        names.push_back("11.廉政风险防控情况");
        if (appType == 0) {
            names.push_back("12.领导干部执行党风廉政责任制情况自查报告");
        } else if (appType == 12) {
            names.push_back("12.公职人员因私出国（境）会签单");
        } else if (appType == 19) {
            names.push_back("12.党员干部办理婚丧事宜请示（报告）表");
        }
        return names;
    }
    }
}

std::string CTemplateCatalog::ApplyDisplayRenaming(int appType, std::string name) {
    for (const Renaming& r : kRenamings) {
        if (r.appType == appType && name.find(r.contains) != std::string::npos) {
            // Only the first rule that fits is applied; the result is not run through the later
            // ones.
            return ReplaceAll(std::move(name), r.replace != nullptr ? r.replace : r.contains, r.by);
        }
    }
    return name;
}

bool CTemplateCatalog::LoadTemplateCatalog(CDataAccess& db, int appType, bool reload) {
    if (reload) {
        m_arrMainVolume.clear();
        m_arrForms.clear();
    }
    // Filled lists are kept without looking at appType, so a change of edition needs reload. After
    // a reload whose query fails, both lists stay empty.
    if (!m_arrForms.empty()) {
        return true;
    }
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!db.OpenRecordset(kCatalogueQuery + std::to_string(kFormTemplateKind), rs)) {
        return false;
    }
    std::vector<At01Row> rows;
    for (; !rs->IsEOF(); rs->MoveNext()) {
        rows.push_back({CFuncString::VariantToString(rs->GetCollect("tid")),
                        CFuncString::VariantToString(rs->GetCollect("tmc")),
                        CFuncString::VariantToString(rs->GetCollect("qx"))});
    }
    rs->Close();
    // No rows is not an error: the lists stay empty, and the next call therefore queries again.
    if (rows.empty()) {
        return true;
    }
    m_arrMainVolume.push_back(MakeEntry(rows, kMainVolumeEntry));
    for (const std::string& name : EditionFormNames(appType)) {
        TemplateEntry entry = MakeEntry(rows, name);
        // Renaming must follow the matching, since a renamed form may no longer contain the name
        // stored in the database.
        entry.strName = ApplyDisplayRenaming(appType, entry.strName);
        m_arrForms.push_back(std::move(entry));
    }
    // Each list is reported on separately, so up to two messages can appear. Missing ids do not
    // make the load fail; the entries stay in the lists.
    ReportFirstMissing(m_arrMainVolume);
    ReportFirstMissing(m_arrForms);
    return true;
}

std::string CTemplateCatalog::GetTemplateIdByReportName(std::string_view displayName) const {
    for (const std::vector<TemplateEntry>* list : {&m_arrMainVolume, &m_arrForms}) {
        for (const TemplateEntry& entry : *list) {
            // Compares the full display name, number and renaming included. An entry that was
            // found but has no id returns an empty string without the message below, which is for
            // unknown names only.
            if (entry.strName == displayName) {
                return entry.strId;
            }
        }
    }
    ui::MessageBox(std::string(kNoSuchReportName) + std::string(displayName), forms::kMessageTitle,
                   ui::MB_OK | ui::MB_ICONEXCLAMATION);
    return {};
}

bool CTemplateCatalog::IsTemplateAllowed(std::string_view loginUser, const std::vector<std::string>& templateRights,
                                         std::string_view templateId) {
    if (loginUser == "admin") {
        return true;
    }
    // The all-templates name counts only when it is the sole right; beside others it is compared
    // like an id.
    if (templateRights.size() == 1 && templateRights.front() == templates::kAllTemplates) {
        return true;
    }
    for (const std::string& right : templateRights) {
        // Empty rights are skipped, so a form whose id is missing is not matched by a blank entry.
        if (!right.empty() && right == templateId) {
            return true;
        }
    }
    return false;
}
