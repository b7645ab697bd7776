#pragma once

#include "forms/document/FormDocument.h"
#include "forms/model/CObjLayerCellItem.h"
#include "forms/templates/CTemplateBuilder.h"
#include "forms/templates/CTemplateLibrary.h"
#include "forms/templates/TemplateDefinition.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

// Helpers shared by the template tests: building a template, walking its cells and layers, the ids the
// data gives, and the switch that rewrites the stored fixtures instead of comparing with them.
namespace templatetest {

using forms::CObjLayer;
using forms::CObjLayerCellItem;
using forms::CObjPageItem;
using forms::FormDocument;

// One built template of the fixtures: the key title that selects it and the edition it is built for.
struct BuiltTemplate {
    const char* name; // fixture name
    const char* title;
    int edition;
};

// Every template operation once, and the evaluation table once more in its edition-4 form.
inline const std::vector<BuiltTemplate>& FixtureTemplates() {
    static const std::vector<BuiltTemplate> list = {
        {"main-volume", "领导干部廉政档案正卷", 0},
        {"petition", "领导干部信访举报调查处理情况表", 0},
        {"violation", "领导干部违纪违规问题调查处理情况表", 0},
        {"accountability", "领导干部受到责任追究、诫勉谈话、廉政谈话情况表", 0},
        {"evaluation", "领导干部年度述职述廉及民主测评情况表", 0},
        {"evaluation-edition4", "领导干部落实党风廉政建设责任制和廉洁自律规定民主测评表", 4},
        {"audit", "领导干部经济责任审计情况表", 0},
        {"commitment-letter", "领导干部廉政承诺书", 0},
        {"responsibility-letter", "领导干部党风廉政建设责任书", 0},
        {"life-meeting", "领导干部民主生活会发言材料或记录", 0},
        {"other-self-discipline", "领导干部执行廉洁自律规定的其他情况", 0},
        {"score", "领导干部廉政记分情况", 0},
        {"risk", "廉政风险防控情况", 0},
        {"unit-basic", "单位基本情况记载一览表", 0},
        {"self-check", "领导干部执行党风廉政责任制情况自查报告", 0},
        {"travel-abroad", "公职人员因私出国（境）会签单", 0},
        {"wedding-funeral", "党员干部办理婚丧事宜请示（报告）表", 0},
    };
    return list;
}

inline FormDocument::PageList Build(const std::string& title, int edition = 0) {
    FormDocument::PageList pages;
    std::string error;
    EXPECT_TRUE(forms::CTemplateBuilder::BuildTemplateByTitle(title, pages, edition, &error)) << title << ": " << error;
    return pages;
}

inline void ForEachLayer(const CObjLayer& layer, const std::function<void(const CObjLayer&)>& visit) {
    visit(layer);
    for (const auto& child : layer.m_childLayers) {
        ForEachLayer(*child, visit);
    }
}

inline void ForEachCell(const CObjPageItem& page, const std::function<void(const CObjLayerCellItem&)>& visit) {
    ForEachLayer(page.m_rootLayer, [&](const CObjLayer& layer) {
        for (const auto& cell : layer.m_cells) {
            visit(*cell);
        }
    });
}

inline std::vector<std::size_t> CellsPerPage(const FormDocument::PageList& pages) {
    std::vector<std::size_t> counts;
    for (const auto& page : pages) {
        std::size_t n = 0;
        ForEachCell(*page, [&](const CObjLayerCellItem&) { ++n; });
        counts.push_back(n);
    }
    return counts;
}

// Every id the template data gives: pages, root layers, layers and cells.
inline std::set<std::string> GivenIds(const forms::TemplateDefinition& definition) {
    std::set<std::string> ids;
    for (const auto& page : definition.pages) {
        for (const auto* id : {&page.id, &page.rootLayerId}) {
            if (!id->empty()) {
                ids.insert(*id);
            }
        }
        for (const auto& layer : page.layers) {
            if (!layer.id.empty()) {
                ids.insert(layer.id);
            }
            for (const auto& cell : layer.cells) {
                if (!cell.id.empty()) {
                    ids.insert(cell.id);
                }
            }
        }
    }
    return ids;
}

// Set VELM_UPDATE_TEMPLATE_FIXTURES=1 to rewrite the stored golden documents and reference pages from
// what the build makes now (see tests/fixtures/templates/README.md).
inline bool UpdatingFixtures() {
    const char* value = std::getenv("VELM_UPDATE_TEMPLATE_FIXTURES");
    return value && std::string(value) == "1";
}

inline std::string FixturePath(const std::string& file) {
    return std::string(VELM_FIXTURES_DIR) + "/templates/" + file;
}

inline std::string ScreenPath(const std::string& file) {
    return std::string(VELM_SCREENS_DIR) + "/templates/" + file;
}

} // namespace templatetest
