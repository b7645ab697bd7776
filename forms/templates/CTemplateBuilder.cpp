/*
 * Turns template definitions into page objects and appends them to the caller's page list. A
 * template is found either by a title contained in a name or by the operation name that a public
 * method passes on; both ways end in Build, which checks the definition, makes its pages in a
 * local list and moves them over only when the last one has succeeded. BuildPage fills one page:
 * title and font, layers with their grids, and the cells of each layer. Failures travel back as
 * false or null with the reason in m_strError.
 */
#include "forms/templates/CTemplateBuilder.h"

#include "forms/model/CObjLayerCellItem.h"
#include "forms/templates/CTemplateLibrary.h"
#include "forms/templates/TemplateDataParser.h"

namespace forms {

// The page list is held by reference and must outlive the builder.
CTemplateBuilder::CTemplateBuilder(FormDocument::PageList& pages, int edition) : m_pages(pages), m_edition(edition) {}

bool CTemplateBuilder::BuildTemplateByTitle(std::string_view name, FormDocument::PageList& pages, int edition,
                                            std::string* error, const CTemplateLibrary* data) {
    const CTemplateLibrary& library = data ? *data : CTemplateLibrary::BuiltIn();
    CTemplateBuilder builder(pages, edition);
    const TemplateDefinition* definition = library.FindByTitle(name);
    bool built = false;
    // The library's own error is tested first: a library that failed to load holds no templates,
    // so the lookup alone would report a missing title and hide the cause.
    if (!library.m_strError.empty()) {
        builder.m_strError = library.m_strError;
    } else if (!definition) {
        builder.m_strError = "no built-in template for \"" + std::string(name) + "\"";
    } else {
        built = builder.Build(*definition);
    }
    // The caller's text is overwritten on success too, with an empty string.
    if (error) {
        *error = builder.m_strError;
    }
    return built;
}

// The named operations differ only in the word they pass on, which must equal the operation of a
// template in the data. A mistyped word still compiles and shows up as "no template data for ..."
// when called.
bool CTemplateBuilder::BuildMainVolume() {
    return BuildOperation("BuildMainVolume");
}
bool CTemplateBuilder::BuildPetitionTable() {
    return BuildOperation("BuildPetitionTable");
}
bool CTemplateBuilder::BuildViolationTable() {
    return BuildOperation("BuildViolationTable");
}
bool CTemplateBuilder::BuildAccountabilityTable() {
    return BuildOperation("BuildAccountabilityTable");
}
bool CTemplateBuilder::BuildEvaluationTable() {
    return BuildOperation("BuildEvaluationTable");
}
bool CTemplateBuilder::BuildAuditTable() {
    return BuildOperation("BuildAuditTable");
}
bool CTemplateBuilder::BuildCommitmentLetter() {
    return BuildOperation("BuildCommitmentLetter");
}
bool CTemplateBuilder::BuildResponsibilityLetter() {
    return BuildOperation("BuildResponsibilityLetter");
}
bool CTemplateBuilder::BuildLifeMeetingRecord() {
    return BuildOperation("BuildLifeMeetingRecord");
}
bool CTemplateBuilder::BuildOtherSelfDiscipline() {
    return BuildOperation("BuildOtherSelfDiscipline");
}
bool CTemplateBuilder::BuildScoreTable() {
    return BuildOperation("BuildScoreTable");
}
bool CTemplateBuilder::BuildRiskTable() {
    return BuildOperation("BuildRiskTable");
}
bool CTemplateBuilder::BuildSelfCheckReport() {
    return BuildOperation("BuildSelfCheckReport");
}
bool CTemplateBuilder::BuildTravelAbroadForm() {
    return BuildOperation("BuildTravelAbroadForm");
}
bool CTemplateBuilder::BuildWeddingFuneralForm() {
    return BuildOperation("BuildWeddingFuneralForm");
}
bool CTemplateBuilder::BuildUnitBasicTable() {
    return BuildOperation("BuildUnitBasicTable");
}

bool CTemplateBuilder::BuildOperation(std::string_view operation) {
    const CTemplateLibrary& library = CTemplateLibrary::BuiltIn();
    if (!library.m_strError.empty()) {
        m_strError = library.m_strError;
        return false;
    }
    const TemplateDefinition* definition = library.FindByOperation(operation);
    if (!definition) {
        m_strError = "no template data for " + std::string(operation);
        return false;
    }
    return Build(*definition);
}

bool CTemplateBuilder::Build(const TemplateDefinition& definition) {
    // Data that breaks the grid rules would make the object model refuse cells one by one; such data
    // builds nothing at all.
    if (!TemplateDataParser::Check(definition, m_strError)) {
        return false;
    }
    FormDocument::PageList built;
    for (const auto& pageDef : definition.pages) {
        auto page = BuildPage(pageDef);
        if (!page) {
            return false;
        }
        built.push_back(std::move(page));
    }
    // Only moves remain from here on, so a cell refused on a late page cannot leave the earlier
    // pages in the caller's list.
    for (auto& page : built) {
        m_pages.push_back(std::move(page));
    }
    return true;
}

std::unique_ptr<CObjPageItem> CTemplateBuilder::BuildPage(const TemplatePageDefinition& definition) {
    auto page = std::make_unique<CObjPageItem>();
    page->m_text = definition.title;
    if (definition.fontSize > 0) {
        page->m_fontSize = definition.fontSize;
    }
    // Matching variants are applied in data order over the page's own title and size. An empty
    // title or a zero size leaves the earlier value, so a variant may change the font size alone.
    for (const auto& variant : definition.variants) {
        if (variant.edition == m_edition) {
            page->m_text = variant.title.empty() ? page->m_text : variant.title;
            if (variant.fontSize > 0) {
                page->m_fontSize = variant.fontSize;
            }
        }
    }
    if (!definition.id.empty()) {
        page->m_id = definition.id;
    }
    if (!definition.rootLayerId.empty()) {
        page->m_rootLayer.m_id = definition.rootLayerId;
    }
    page->m_footnote = definition.footnote;
    page->m_tableNumber = definition.tableNumber;

    for (const auto& layerDef : definition.layers) {
        // Check has made sure that exactly one of weight and fixedHeight is above zero, so testing
        // the weight is enough to choose the kind of layer.
        CObjLayer* layer = layerDef.weight > 0 ? page->m_rootLayer.AddChildLayer(layerDef.weight)
                                               : page->m_rootLayer.AddChildLayerEx(layerDef.fixedHeight);
        if (!layerDef.id.empty()) {
            layer->m_id = layerDef.id;
        }
        if (layerDef.noCellFrames) {
            layer->m_edgeFlag = 0;
        }
        layer->SetGrid(layerDef.rows, layerDef.columns, layerDef.widths, {});
        for (const auto& cellDef : layerDef.cells) {
            CObjLayerCellItem* cell =
                layer->AddCell(cellDef.row, cellDef.column, cellDef.caption, cellDef.kind, cellDef.rowSpan,
                               cellDef.columnSpan, cellDef.id, cellDef.textFormat);
            // Returning null drops the half-filled page, and Build then returns before it touches
            // the caller's list.
            if (!cell) {
                m_strError =
                    "cell (" + std::to_string(cellDef.row) + ", " + std::to_string(cellDef.column) + ") refused";
                return nullptr;
            }
            if (cellDef.kind == CObjLayerCellItem::kChoice && !cellDef.group.empty()) {
                cell->FillChoiceLists(cellDef.group);
            }
            // A mask of 0 is not applied, so the cell keeps the one it was created with.
            if (cellDef.edgeMask != 0) {
                cell->m_edgeMask = cellDef.edgeMask;
            }
        }
    }
    return page;
}

} // namespace forms
