#pragma once

namespace scan {

// Whether the program's own pthread_setcanceltype is the one the scanner backends reach (see the source).
// Asking for it also keeps its definition linked into every program that scans.
bool CancellationStaysDeferred();

} // namespace scan
