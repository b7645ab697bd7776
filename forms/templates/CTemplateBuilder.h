#pragma once

#include "forms/document/FormDocument.h"
#include "forms/templates/TemplateDefinition.h"

#include <string>
#include <string_view>

// Makes the built-in form templates: appends the pages of one template, built from its data, to a page
// list (the form view's). A builder lives for one template.
namespace forms {

class CTemplateLibrary;

class CTemplateBuilder {
public:
    CTemplateBuilder(FormDocument::PageList& pages, int edition);

    // Chooses the template whose key title occurs in the name (titles tested in key order) and builds it;
    // false, with nothing added, when no key title occurs or the template could not be built. The data
    // comes from the built-in library unless another is given.
    static bool BuildTemplateByTitle(std::string_view name, FormDocument::PageList& pages, int edition,
                                     std::string* error = nullptr, const CTemplateLibrary* library = nullptr);

    // The template operations. Each appends the pages of its template; false, with nothing added, when
    // its data is missing or broken (m_strError says why).
    bool BuildMainVolume();
    bool BuildPetitionTable();
    bool BuildViolationTable();
    bool BuildAccountabilityTable();
    bool BuildEvaluationTable();
    bool BuildAuditTable();
    bool BuildCommitmentLetter();
    bool BuildResponsibilityLetter();
    bool BuildLifeMeetingRecord();
    bool BuildOtherSelfDiscipline();
    bool BuildScoreTable();
    bool BuildRiskTable();
    bool BuildSelfCheckReport();
    bool BuildTravelAbroadForm();
    bool BuildWeddingFuneralForm();
    bool BuildUnitBasicTable();

    // Builds a template from its data: all pages or none.
    bool Build(const TemplateDefinition& definition);

    std::string m_strError;

private:
    bool BuildOperation(std::string_view operation);
    std::unique_ptr<CObjPageItem> BuildPage(const TemplatePageDefinition& definition);

    FormDocument::PageList& m_pages;
    int m_edition;
};

} // namespace forms
