#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The data of one built-in form template as the template data files give it: pages, their layers and
// the cells of each layer in creation order. One generic builder turns it into drawn-table items.
namespace forms {

struct TemplateCellDefinition {
    std::int32_t row = 0;
    std::int32_t column = 0;
    std::int32_t rowSpan = 1;
    std::int32_t columnSpan = 1;
    std::int32_t kind = 0;
    // Only caption cells (kind 0) carry a text.
    std::string caption;
    // The whole cell id; empty when the cell keeps the new GUID every item gets.
    std::string id;
    // The choice group of a choice cell (kind 5), filled in right after the cell is added.
    std::string group;
    // The text format given to AddCell: 5 centred, 4 left, 6 right.
    std::uint32_t textFormat = 5;
    // The edges the layer draws for the cell when the layer draws no cell frames; 0 for none.
    std::int32_t edgeMask = 0;
    // Line of the data file, for messages.
    int line = 0;
};

struct TemplateLayerDefinition {
    // Either a share of the page height (weight) or a fixed height.
    std::int32_t weight = 0;
    std::int32_t fixedHeight = 0;
    std::string id;
    std::int32_t rows = 0;
    std::int32_t columns = 0;
    // Percent of the layer width, adding up to 100; empty for equal columns.
    std::vector<std::uint32_t> widths;
    // The layer's edge flag 0: cells draw no frames of their own.
    bool noCellFrames = false;
    std::vector<TemplateCellDefinition> cells;
    int line = 0;
};

// A page setting that applies in one edition only.
struct TemplatePageVariant {
    int edition = 0;
    std::string title;
    std::int32_t fontSize = 0;
};

struct TemplatePageDefinition {
    std::string title;
    // Empty ids keep the new GUIDs.
    std::string id;
    std::string rootLayerId;
    // "#": no footer text; empty: the fill-in date line; otherwise a note.
    std::string footnote;
    std::int32_t tableNumber = 0;
    // 0 keeps the default font size.
    std::int32_t fontSize = 0;
    std::vector<TemplatePageVariant> variants;
    std::vector<TemplateLayerDefinition> layers;
    int line = 0;
};

// A title that selects the template, with the template id stored for that title.
struct TemplateKey {
    // Position in the order in which titles are tested (a name holding two titles selects the lower).
    int order = 0;
    std::string title;
    std::string templateId;
};

struct TemplateDefinition {
    // The builder operation that makes the template (BuildMainVolume, ...).
    std::string operation;
    std::vector<TemplateKey> keys;
    std::vector<TemplatePageDefinition> pages;
    // The data file it came from.
    std::string source;
};

} // namespace forms
