#pragma once

#include "platform/scan/protocol/ScanProtocol.h"

#include <sane/sane.h>

// The settings of one scan on an open device, as SANE's option descriptors allow them: the colour mode
// by the name the device gives it, the resolution nearest to the one asked for, then the extra options
// by name and value as text. Options the device lacks, or has inactive or read-only, are left as they are.
namespace scanhelper {

// SANE_STATUS_GOOD, or the status of the option that failed, with its name.
SANE_Status ConfigureDevice(SANE_Handle handle, const scan::ConfigureMessage& settings, std::string& failedOption);

} // namespace scanhelper
