// The recordset image from outside bytes (a data-service reply): any image that loads saves back to
// the same bytes, and nothing else loads.
#include "platform/ado/Recordset.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    ado::RecordsetPtr rs = ado::Recordset::Create();
    if (!rs->Load(data, size)) {
        return 0;
    }
    for (; !rs->IsEOF(); rs->MoveNext()) {
        for (long i = 0; i < rs->GetFieldCount(); ++i) {
            ado::Field f = rs->GetField(i);
            (void)f.GetActualSize();
            (void)f.GetChunk(16);
        }
    }
    ado::Bytes again;
    if (!rs->Save(again) || again.size() != size || !std::equal(again.begin(), again.end(), data)) {
        std::abort();
    }
    return 0;
}
