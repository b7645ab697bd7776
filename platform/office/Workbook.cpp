/*
 * Keeps at least one sheet and an active position counted from 1, and adjusts that position as
 * sheets come and go. Adding, deleting and replacing each bump the generation.
 */
#include "platform/office/Workbook.h"

#include <algorithm>

namespace office {

Workbook::Workbook() {
    m_sheets.emplace_back("Sheet1");
}

Workbook Workbook::FromSheets(std::vector<Sheet> sheets) {
    Workbook workbook;
    if (!sheets.empty()) {
        workbook.m_sheets = std::move(sheets);
    }
    workbook.m_active = 1;
    return workbook;
}

void Workbook::ReplaceWith(Workbook other) {
    m_sheets = std::move(other.m_sheets);
    m_active = other.m_active;
    // The other workbook's counter is not taken over, since it could equal a value a view has
    // already seen.
    Touch();
}

Sheet* Workbook::At(std::size_t position) {
    return position >= 1 && position <= m_sheets.size() ? &m_sheets[position - 1] : nullptr;
}

const Sheet* Workbook::At(std::size_t position) const {
    return position >= 1 && position <= m_sheets.size() ? &m_sheets[position - 1] : nullptr;
}

Sheet* Workbook::Find(const std::string& name) {
    return const_cast<Sheet*>(static_cast<const Workbook*>(this)->Find(name));
}

const Sheet* Workbook::Find(const std::string& name) const {
    if (name.empty()) {
        return nullptr;
    }
    for (const Sheet& sheet : m_sheets) {
        if (SameSheetName(sheet.Name(), name)) {
            return &sheet;
        }
    }
    return nullptr;
}

Sheet& Workbook::Add() {
    const std::size_t at = std::min(m_active, m_sheets.size() + 1);
    m_sheets.insert(m_sheets.begin() + static_cast<std::ptrdiff_t>(at - 1),
                    Sheet("Sheet" + std::to_string(m_sheets.size() + 1)));
    m_active = at;
    Touch();
    // The reference points into the vector, so a later Add or Delete can invalidate it.
    return m_sheets[at - 1];
}

bool Workbook::Delete(std::size_t position) {
    if (position < 1 || position > m_sheets.size() || m_sheets.size() == 1) {
        return false;
    }
    m_sheets.erase(m_sheets.begin() + static_cast<std::ptrdiff_t>(position - 1));
    // The active sheet moves down one place when a sheet before it goes, or when it was itself the
    // last: with 3 active of 3, deleting 1 or 3 gives 2. Deleting an active sheet in the middle
    // keeps the position, which now names the next sheet.
    if (m_active > m_sheets.size() || m_active > position) {
        m_active = std::max<std::size_t>(1, m_active - 1);
    }
    Touch();
    return true;
}

} // namespace office
