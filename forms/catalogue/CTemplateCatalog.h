#pragma once

#include "forms/catalogue/TemplateEntry.h"

#include <string>
#include <string_view>
#include <vector>

class CDataAccess;

// The template catalogue of the application: which forms the edition offers, under which numbered
// display names, with which template ids and report flags from AT01; the built-in name-to-id table;
// and the user's right to a template. The application object holds one and forwards to it.
class CTemplateCatalog {
public:
    // The id of a built-in template by its form name; a leading number up to the first "." is ignored.
    static std::string GetTemplateIdByName(std::string_view formName);
    // The edition's numbered form names, in list order, before the display renamings.
    static std::vector<std::string> EditionFormNames(int appType);
    // The edition's display name for a numbered form name.
    static std::string ApplyDisplayRenaming(int appType, std::string name);

    // Fills both lists from AT01 unless the form list is filled already (reload empties them first).
    // The first entry of each list whose template was not found is reported.
    // False, the database's error kept, when AT01 cannot be read: the lists stay as they were (empty at first), and
    // the window that shows them tells why.
    [[nodiscard]] bool LoadTemplateCatalog(CDataAccess& db, int appType, bool reload);
    // Whether the catalogue was read (a load without reload then reads nothing).
    bool IsLoaded() const { return !m_arrForms.empty(); }
    // The id of the entry with this display name (main volume first); "" and a message when none has it.
    std::string GetTemplateIdByReportName(std::string_view displayName) const;
    // Whether the user may work with the template of this id: "admin" always; otherwise when the
    // user's template rights are "所有模板" alone or hold the id.
    static bool IsTemplateAllowed(std::string_view loginUser, const std::vector<std::string>& templateRights,
                                  std::string_view templateId);

    std::vector<TemplateEntry> m_arrMainVolume;
    std::vector<TemplateEntry> m_arrForms;
};
