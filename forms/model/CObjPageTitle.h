#pragma once

#include "forms/model/CObjBase.h"

namespace forms {

class CObjPageItem;

// A free text on a page placed by fractions of the sheet, with placeholders for the person's unit, post
// and name. The cover pages are built from these.
class CObjPageTitle : public CObjBase {
public:
    explicit CObjPageTitle(CObjPageItem* owner = nullptr) : m_owner(owner) {}
    CObjPageTitle(ForReading tag, CObjPageItem* owner) : CObjBase(tag), m_owner(owner) {}

    void Serialize(FormArchive& ar) override;
    void Draw(const FormServices& services, gdi::Dc& dc) override;

    double m_topFraction = 0;
    double m_leftFraction = 0;
    double m_rightFraction = 0;
    // Extra line spacing handed to the fitted-text renderer.
    double m_lineSpacing = 1.0;
    CObjPageItem* m_owner = nullptr;
};

} // namespace forms
