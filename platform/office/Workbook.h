#pragma once

#include "platform/office/Sheet.h"

#include <cstddef>
#include <string>
#include <vector>

// The sheets of a workbook in their order, as the program's own sheets need them.
namespace office {

// The sheets in their order and which one is active. A new workbook holds one sheet "Sheet1".
class Workbook {
public:
    Workbook();
    // A workbook of these sheets, in this order, the first one active; one "Sheet1" for none.
    static Workbook FromSheets(std::vector<Sheet> sheets);

    std::size_t Count() const { return m_sheets.size(); }
    // Sheet at a position counted from 1; null outside.
    Sheet* At(std::size_t position);
    const Sheet* At(std::size_t position) const;
    // The first sheet whose name equals the name without regard to the case of ASCII letters; null when
    // none does or the name is empty.
    Sheet* Find(const std::string& name);
    const Sheet* Find(const std::string& name) const;
    // A new empty sheet before the active one, which it then becomes; named "SheetN" after the count.
    Sheet& Add();
    // Removes the sheet at the position; false outside or when it is the last sheet left.
    bool Delete(std::size_t position);
    std::size_t ActivePosition() const { return m_active; }
    Sheet* Active() { return At(m_active); }
    void ActivateFirst() { m_active = 1; }

    // Bumped by every change through the workbook calls, so a view can tell that it must redraw.
    unsigned Generation() const { return m_generation; }
    void Touch() { ++m_generation; }
    // Takes the other workbook's sheets; the generation moves on from this one's.
    void ReplaceWith(Workbook other);

private:
    std::vector<Sheet> m_sheets;
    std::size_t m_active = 1;
    unsigned m_generation = 0;
};

} // namespace office
