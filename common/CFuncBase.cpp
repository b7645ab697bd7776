/*
 * Gives the pure virtual destructor the body that every derived destructor calls.
 */
#include "common/CFuncBase.h"

CFuncBase::~CFuncBase() = default;
