#pragma once

// The automatic warnings ("m_tagYJCS" of the settings): the kinds switched on as a bit mask of the
// warning kinds, and the parameters of two rules.
struct WarningSettings {
    int YJCS = 0;  // the kinds that are on: 1 same post, 256 petitions, 512 accountability, 65536 sanction
    int iGZLX = 5; // years in the same post that raise the yellow warning
    int iQBCS = 2; // petition records within one year that raise the orange warning
};
