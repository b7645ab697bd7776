#include "forms/model/CObjPageTitle.h"

#include "forms/document/FormArchive.h"

namespace forms {

void CObjPageTitle::Serialize(FormArchive& ar) {
    SerializeBase(ar);
    if (ar.IsStoring()) {
        ar.WriteDouble(m_topFraction);
        ar.WriteDouble(m_leftFraction);
        ar.WriteDouble(m_rightFraction);
        ar.WriteDouble(m_lineSpacing);
    } else {
        m_topFraction = ar.ReadDouble();
        m_leftFraction = ar.ReadDouble();
        m_rightFraction = ar.ReadDouble();
        m_lineSpacing = ar.ReadDouble();
    }
}

} // namespace forms
