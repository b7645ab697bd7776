#pragma once

#include "platform/ado/Recordset.h"

#include <functional>
#include <string>
#include <vector>

// Copies rows of one exchanged table (AD01, AD02, AD03) from a source recordset into new rows of a
// destination recordset, column by column by name, as the data-file export and import do: the document
// blobs (SJ of AD02 and AD03) are moved whole, every other value goes as its text, and an empty text
// becomes the empty value of its type ("0" for numbers, "2000-01-01" for dates).
namespace admin {

// The text of a failed row: the cause, the table and the row's key.
std::string RowError(const std::string& cause, const std::string& table, const std::string& keyColumn,
                     const std::string& key);
// "错误原因：" and the cause of a data-component error.
std::string CauseText(const ado::Error& error);
// The column that names a row of the table in messages: WID for AD02, else ID.
const char* KeyColumnOf(const std::string& table);

class RowCopier {
public:
    // Changes a value's text before it is written (column name as the source spells it, upper-cased).
    using Adjust = std::function<void(const std::string& column, std::string& text)>;

    // Matches the source's columns with the destination's by name. False with the error text for a
    // column whose name is no plain identifier or that the destination lacks: the row could not be
    // moved whole.
    bool Prepare(const std::string& table, const ado::RecordsetPtr& source, const ado::RecordsetPtr& destination,
                 std::string& error);
    void SetAdjust(Adjust adjust) { m_adjust = std::move(adjust); }

    // Starts a new destination row and fills it from the source's current row; the caller then updates
    // or cancels it. False with the error text (cause, table and key).
    bool Fill(std::string& error);
    // The key of the source's current row, as text.
    std::string Key() const;
    const std::string& Table() const { return m_table; }

private:
    struct Column {
        long source = 0;
        long destination = 0;
        std::string name; // upper-cased
        int type = 0;     // the source's field type
        bool blob = false;
    };

    std::string Fail(const std::string& cause) const;

    std::string m_table;
    ado::RecordsetPtr m_source;
    ado::RecordsetPtr m_destination;
    std::vector<Column> m_columns;
    long m_keyColumn = -1;
    Adjust m_adjust;
};

} // namespace admin
