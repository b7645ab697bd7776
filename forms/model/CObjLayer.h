#pragma once

#include "forms/model/CLayerGrid.h"
#include "forms/model/CObjBase.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace forms {

class CObjLayerCellItem;

// A layer of a page: either a stack of child layers placed one below the other, or a leaf holding table
// cells on a grid whose row heights and column widths are percent of the layer.
class CObjLayer : public CObjBase {
public:
    // The democratic-evaluation table: its percentages are computed while it is stored.
    static constexpr std::string_view kEvaluationLayerId = "2DE39FF5-85AB-4B7C-B512-997023065904";
    // The table of posts held: handed to the form view after it is read, so a new archive takes it over.
    static constexpr std::string_view kPostsHeldLayerId = "ZYRZQK00-0000-0000-0000-000000000000";
    static constexpr std::int32_t kStampEdgeFlag = 20130909;
    // Grids of stored documents stay far below this; a larger one is a damaged document.
    static constexpr std::int64_t kMaxGridPositions = 1 << 20;

    explicit CObjLayer(CObjLayer* parent = nullptr);
    CObjLayer(ForReading, CObjLayer* parent);
    ~CObjLayer() override;

    void Serialize(FormArchive& ar) override;
    void Refresh(const FormServices& services) override;
    CObjBase* FindById(std::string_view id) override;
    void Draw(const FormServices& services, gdi::Dc& dc) override;
    void Layout(const FormServices& services) override;
    std::string GetClassName() const override;
    void ReleaseResources() override;
    bool ConfirmDelete() override;
    CObjBase* HitTest(const FormServices& services, unsigned flags, int x, int y) override;
    CObjLayerCellItem* NextCellAfter(int request, CObjLayerCellItem* cell) override;
    bool ContainsCell(const CObjLayerCellItem* cell) const override;
    void CopyTo(CObjBase& target) const override;

    CObjLayer* AddChildLayer(std::int32_t weight);
    CObjLayer* AddChildLayerEx(std::int32_t height);
    void SetGrid(std::int32_t rows, std::int32_t columns, const std::vector<std::uint32_t>& widths,
                 const std::vector<std::uint32_t>& heights);
    CObjLayerCellItem* AddCell(std::int32_t row, std::int32_t column, const std::string& text, std::int32_t kind,
                               std::int32_t rowSpan = 1, std::int32_t columnSpan = 1, const std::string& id = {},
                               std::uint32_t textFormat = gdi::DT_CENTER | gdi::DT_VCENTER);
    void AddRowBelow(const FormServices& services, CObjLayerCellItem* cell);
    void InsertRowAbove(const FormServices& services, CObjLayerCellItem* cell);
    void DeleteRow(const FormServices& services, CObjLayerCellItem* cell);
    CObjLayerCellItem* CellAt(std::int32_t row, std::int32_t column) const;
    std::uint32_t ColumnWidth(std::int32_t column) const;
    CObjLayerCellItem* FindFirstCell() const;
    CObjLayerCellItem* FindLastCell() const;
    // Every cell of the layer and of the layers below it.
    void ForEachCell(const std::function<void(CObjLayerCellItem&)>& visit);

    bool IsStack() const { return !m_childLayers.empty(); }

    // When 0 the layer outlines the edges that each cell's edge mask names.
    std::int32_t m_edgeFlag = 1;
    std::vector<std::unique_ptr<CObjLayer>> m_childLayers;
    std::vector<std::unique_ptr<CObjLayerCellItem>> m_cells;
    CLayerGrid m_grid;
    // Height in page units inside the parent when the weight is 0.
    std::int32_t m_fixedHeight = 0;
    // When positive, the share of the parent's height left after the fixed heights.
    std::int32_t m_weight = 0;
    std::int32_t m_rows = 0;
    std::int32_t m_columns = 0;
    std::vector<std::uint32_t> m_columnWidths;
    std::vector<std::uint32_t> m_rowHeights;
    CObjLayer* m_parent = nullptr;

private:
    void ReadLayer(FormArchive& ar);
    void WriteLayer(FormArchive& ar);
    void ComputeEvaluationPercentages();
    void HandPostsHeldLayerToView(const FormServices& services);
    void GrowForNewRow();
    void RebuildAndLayOut(const FormServices& services);
    CObjLayerCellItem* NextInLeaf(CObjLayerCellItem* cell, int request) const;
    CObjLayerCellItem* NearestInputRowCell(std::int32_t row, bool above) const;
};

} // namespace forms
