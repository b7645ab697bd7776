#include "platform/office/Sheet.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

// The sheet as a plain grid of strings holds it, with the same rules: rows and cells come into being
// when written, an empty text beyond a row's cells writes nothing, a row set in place of an empty one
// takes its cells as they are.
class PlainSheet {
public:
    void SetCell(int row, int column, const std::string& text) {
        const auto r = static_cast<std::size_t>(row);
        const auto c = static_cast<std::size_t>(column);
        if (text.empty() && (r > m_rows.size() || c > m_rows[r - 1].size())) {
            return;
        }
        if (r > m_rows.size()) {
            m_rows.resize(r);
        }
        if (c > m_rows[r - 1].size()) {
            m_rows[r - 1].resize(c);
        }
        m_rows[r - 1][c - 1] = text;
    }
    void SetRow(int row, const office::Row& cells) {
        const auto r = static_cast<std::size_t>(row);
        if (r <= m_rows.size() && !m_rows[r - 1].empty()) {
            for (std::size_t c = 0; c < cells.size(); ++c) {
                if (!cells[c].empty()) {
                    SetCell(row, static_cast<int>(c) + 1, cells[c]);
                }
            }
        } else if (!cells.empty()) {
            m_rows.resize(std::max(m_rows.size(), r));
            m_rows[r - 1] = cells;
        }
    }
    void InsertRows(int row, int count) {
        if (static_cast<std::size_t>(row) <= m_rows.size()) {
            m_rows.insert(m_rows.begin() + (row - 1), static_cast<std::size_t>(count), office::Row());
        }
    }
    void DeleteRows(int row, int count) {
        if (static_cast<std::size_t>(row) <= m_rows.size()) {
            m_rows.erase(m_rows.begin() + (row - 1),
                         m_rows.begin() + std::min<std::ptrdiff_t>(row - 1 + count, std::ssize(m_rows)));
        }
    }
    std::string Cell(int row, int column) const {
        const auto r = static_cast<std::size_t>(row);
        const auto c = static_cast<std::size_t>(column);
        return r <= m_rows.size() && c <= m_rows[r - 1].size() ? m_rows[r - 1][c - 1] : std::string();
    }
    std::size_t Width(int row) const {
        return static_cast<std::size_t>(row) <= m_rows.size() ? m_rows[static_cast<std::size_t>(row - 1)].size() : 0;
    }

private:
    office::Rows m_rows;
};

constexpr int kRows = 40;
constexpr int kColumns = 30;

void ExpectSame(const office::Sheet& sheet, const PlainSheet& plain, int step) {
    for (int r = 1; r <= kRows + 10; ++r) {
        ASSERT_EQ(sheet.RowWidth(r), plain.Width(r)) << "row " << r << " after step " << step;
        for (int c = 1; c <= kColumns + 1; ++c) {
            ASSERT_EQ(sheet.Cell(r, c), plain.Cell(r, c)) << "cell " << r << "," << c << " after step " << step;
        }
    }
}

} // namespace

// Cells written, written over, set from other cells of the same sheet, rows set, inserted, deleted and
// grown in turns, texts long enough to have a block of their own, the sheet copied: it reads back as a
// plain grid does after every step, and a cell never makes it hold more than it said it might.
TEST(Sheet, EditsInAnyOrderReadBackAsAPlainGridHoldsThem) {
    std::mt19937 random(47);
    auto pick = [&random](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    auto text = [&](int step) {
        switch (pick(0, 9)) {
        case 0:
            return std::string();
        case 1:
            return std::string(static_cast<std::size_t>(pick(200, 3000)), static_cast<char>('a' + step % 26));
        case 2:
            if (pick(0, 200) == 0) {
                return std::string((std::size_t{1} << 20) + static_cast<std::size_t>(pick(-2, 2)), 'L');
            }
            [[fallthrough]];
        default:
            return "t" + std::to_string(step) + std::string(static_cast<std::size_t>(pick(0, 12)), 'x');
        }
    };
    office::Sheet sheet("S");
    PlainSheet plain;
    for (int step = 0; step < 12000; ++step) {
        const int row = pick(1, kRows);
        const int column = pick(1, kColumns);
        const int what = pick(0, 99);
        if (what < 70) {
            const std::string t = text(step);
            const std::uint64_t mayHold = sheet.HeldBytes() + sheet.GrowthToSet(row, column, t.size());
            sheet.SetCell(row, column, t);
            plain.SetCell(row, column, t);
            ASSERT_LE(sheet.HeldBytes(), mayHold) << "step " << step;
        } else if (what < 80) {
            // The text of another cell, handed over as the sheet holds it.
            const int fromRow = pick(1, kRows);
            const int fromColumn = pick(1, kColumns);
            const std::string copy(sheet.Cell(fromRow, fromColumn));
            sheet.SetCell(row, column, sheet.Cell(fromRow, fromColumn));
            plain.SetCell(row, column, copy);
        } else if (what < 85) {
            office::Row cells(static_cast<std::size_t>(pick(0, kColumns)));
            for (std::string& cell : cells) {
                cell = pick(0, 2) == 0 ? std::string() : text(step);
            }
            sheet.SetRow(row, cells);
            plain.SetRow(row, cells);
        } else if (what < 90) {
            const int count = pick(1, 3);
            sheet.InsertRows(row, count);
            plain.InsertRows(row, count);
        } else if (what < 97) {
            const int count = pick(1, 3);
            sheet.DeleteRows(row, count);
            plain.DeleteRows(row, count);
        } else {
            const office::Sheet copy = sheet;
            sheet = copy;
        }
        ASSERT_EQ(sheet.Cell(row, column), plain.Cell(row, column)) << "step " << step;
        if (step % 250 == 0) {
            ExpectSame(sheet, plain, step);
        }
    }
    ExpectSame(sheet, plain, -1);
}

// One cell written over with ever longer texts, and two rows that grow in turns (each moving past the
// other): what is no longer read is let go, so the sheet holds about what it shows.
TEST(Sheet, TextsWrittenOverAndRowsThatGrowInTurnsDoNotPileUp) {
    office::Sheet sheet;
    std::string last;
    for (std::size_t length = 1; length <= 8000; ++length) {
        last.assign(length, static_cast<char>('a' + length % 26));
        sheet.SetCell(1, 1, last);
    }
    EXPECT_EQ(sheet.Cell(1, 1), last);
    EXPECT_LT(sheet.HeldBytes(), 4u * 1024 * 1024) << "32 MB were written into one cell";

    for (int column = 1; column <= 16384; ++column) {
        sheet.SetCell(2, column, "a" + std::to_string(column));
        sheet.SetCell(3, column, "b" + std::to_string(column));
    }
    for (int column = 1; column <= 16384; column += 1000) {
        EXPECT_EQ(sheet.Cell(2, column), "a" + std::to_string(column));
        EXPECT_EQ(sheet.Cell(3, column), "b" + std::to_string(column));
    }
    EXPECT_EQ(sheet.RowWidth(2), 16384u);
    EXPECT_LT(sheet.HeldBytes(), 4u * 1024 * 1024);
}

// Rows inserted and deleted move the merged blocks and table totals below them; a block cut through is gone.
TEST(Sheet, MergedBlocksMoveWithTheirRows) {
    office::Sheet sheet;
    sheet.SetCell(10, 1, "x");
    sheet.AddMerge({2, 1, 1, 22});
    sheet.AddMerge({4, 1, 3, 1});
    sheet.AddMerge({8, 1, 1, 2});
    sheet.AddTableTotals({8, 1, 1, 2});
    sheet.InsertRows(5, 1); // inside the block of rows 4-6
    EXPECT_EQ(sheet.Merges(), (std::vector<office::CellRange>{{2, 1, 1, 22}, {9, 1, 1, 2}}));
    sheet.DeleteRows(1, 2); // takes row 2
    EXPECT_EQ(sheet.Merges(), (std::vector<office::CellRange>{{7, 1, 1, 2}}));
    EXPECT_EQ(sheet.TableTotals(), (std::vector<office::CellRange>{{7, 1, 1, 2}}));
    EXPECT_TRUE(office::Sheet::Covers(sheet.TableTotals(), 7));
    EXPECT_FALSE(office::Sheet::Covers(sheet.TableTotals(), 8));
}
