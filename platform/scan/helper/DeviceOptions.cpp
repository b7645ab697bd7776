/*
 * Turns the settings of one scan into option writes on an open SANE device. ConfigureDevice reads
 * the descriptors that FindOption gives, lets ColourModeOf and NearestAllowed pick values the
 * device takes, and hands each name with its value as text to SetOption, which looks the option up
 * again and converts the text to the option's type. The mode goes first, the resolution second and
 * the extra options last. The first failing status ends the run, and what was set before it stays
 * set.
 */
#include "platform/scan/helper/DeviceOptions.h"

#include <sane/saneopts.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <strings.h>
#include <vector>

namespace scanhelper {

namespace {

// The descriptor of the option with the name, and its number; null when the device lacks it or it is
// inactive or read-only.
const SANE_Option_Descriptor* FindOption(SANE_Handle handle, const std::string& name, SANE_Int& number) {
    SANE_Int count = 0;
    if (sane_control_option(handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) != SANE_STATUS_GOOD) {
        return nullptr;
    }
    // Option 0 holds the number of options with itself counted in, so a count of 5 means 1 to 4
    // are looked at.
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor* option = sane_get_option_descriptor(handle, i);
        if (option != nullptr && option->name != nullptr && name == option->name &&
            SANE_OPTION_IS_ACTIVE(option->cap) && SANE_OPTION_IS_SETTABLE(option->cap)) {
            number = i;
            return option;
        }
    }
    return nullptr;
}

// The value nearest to the wanted one that the option's constraint allows.
double NearestAllowed(const SANE_Option_Descriptor& option, double wanted) {
    // Words of a fixed-point option count in 1/65536, so 19660800 reads as 300.0; other words are
    // taken as they are.
    const auto value = [&](SANE_Word word) {
        return option.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
    };
    if (option.constraint_type == SANE_CONSTRAINT_RANGE && option.constraint.range != nullptr) {
        const double low = value(option.constraint.range->min);
        const double high = value(option.constraint.range->max);
        return std::min(std::max(wanted, low), high);
    }
    if (option.constraint_type == SANE_CONSTRAINT_WORD_LIST && option.constraint.word_list != nullptr) {
        const SANE_Word* list = option.constraint.word_list;
        double best = wanted;
        double distance = std::numeric_limits<double>::max();
        // The first word is the length of the list, the values follow it. For 200 wanted from 75,
        // 150, 300, 600 the distance 50 picks 150; on a tie, as with 225, the strict comparison
        // keeps the earlier entry.
        for (SANE_Word i = 1; i <= list[0]; ++i) {
            const double candidate = value(list[i]);
            if (std::fabs(candidate - wanted) < distance) {
                distance = std::fabs(candidate - wanted);
                best = candidate;
            }
        }
        return best;
    }
    return wanted;
}

// The colour mode the device names: "Color" by SANE's convention, else a name that says colour.
std::string ColourModeOf(const SANE_Option_Descriptor& option, bool colour) {
    if (option.constraint_type != SANE_CONSTRAINT_STRING_LIST || option.constraint.string_list == nullptr) {
        return colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY;
    }
    const char* wanted = colour ? SANE_VALUE_SCAN_MODE_COLOR : SANE_VALUE_SCAN_MODE_GRAY;
    // An exact match goes before the prefix search, so that "Gray" wins over a "Gray16" listed
    // ahead of it. The device's own spelling is returned, not ours.
    for (const SANE_String_Const* mode = option.constraint.string_list; *mode != nullptr; ++mode) {
        if (strcasecmp(*mode, wanted) == 0) {
            return *mode;
        }
    }
    const char* hint = colour ? "col" : "gr";
    for (const SANE_String_Const* mode = option.constraint.string_list; *mode != nullptr; ++mode) {
        if (strncasecmp(*mode, hint, std::strlen(hint)) == 0) {
            return *mode;
        }
    }
    // Empty tells ConfigureDevice to leave the mode as it is.
    return {};
}

// SANE_STATUS_GOOD also when the device lacks the option.
SANE_Status SetOption(SANE_Handle handle, const std::string& name, const std::string& value) {
    SANE_Int number = 0;
    const SANE_Option_Descriptor* option = FindOption(handle, name, number);
    if (option == nullptr) {
        return SANE_STATUS_GOOD;
    }
    SANE_Status status = SANE_STATUS_GOOD;
    SANE_Int info = 0;
    switch (option->type) {
    case SANE_TYPE_STRING: {
        // SANE may write the value it really took back into this buffer, so it has at least the
        // option's full size; the zero fill ends the text.
        std::vector<char> text(std::max<std::size_t>(static_cast<std::size_t>(option->size), value.size() + 1), '\0');
        std::memcpy(text.data(), value.data(), value.size());
        status = sane_control_option(handle, number, SANE_ACTION_SET_VALUE, text.data(), &info);
        break;
    }
    case SANE_TYPE_INT:
    case SANE_TYPE_BOOL: {
        SANE_Word word = value == "true" ? 1 : value == "false" ? 0 : static_cast<SANE_Word>(std::atoi(value.c_str()));
        status = sane_control_option(handle, number, SANE_ACTION_SET_VALUE, &word, &info);
        break;
    }
    case SANE_TYPE_FIXED: {
        // The text "300.000000" becomes the word 19660800 here.
        SANE_Word word = SANE_FIX(std::atof(value.c_str()));
        status = sane_control_option(handle, number, SANE_ACTION_SET_VALUE, &word, &info);
        break;
    }
    // Buttons and groups hold no value to set and count as done.
    default:
        break;
    }
    return status;
}

} // namespace

SANE_Status ConfigureDevice(SANE_Handle handle, const scan::ConfigureMessage& settings, std::string& failedOption) {
    const auto set = [&](const std::string& name, const std::string& value) {
        const SANE_Status status = SetOption(handle, name, value);
        if (status != SANE_STATUS_GOOD) {
            failedOption = name;
        }
        return status;
    };
    SANE_Int number = 0;
    if (const SANE_Option_Descriptor* mode = FindOption(handle, SANE_NAME_SCAN_MODE, number)) {
        const std::string name = ColourModeOf(*mode, settings.colour);
        if (!name.empty()) {
            if (const SANE_Status status = set(SANE_NAME_SCAN_MODE, name); status != SANE_STATUS_GOOD) {
                return status;
            }
        }
    }
    // Looked up only after the mode is set, since setting one option may change the constraints of
    // another: the limits used are those in force for the chosen mode.
    if (const SANE_Option_Descriptor* resolution = FindOption(handle, SANE_NAME_SCAN_RESOLUTION, number)) {
        const double dpi = NearestAllowed(*resolution, settings.dotsPerInch);
        const std::string text = resolution->type == SANE_TYPE_FIXED
                                     ? std::to_string(dpi)
                                     : std::to_string(static_cast<int>(std::lround(dpi)));
        if (const SANE_Status status = set(SANE_NAME_SCAN_RESOLUTION, text); status != SANE_STATUS_GOOD) {
            return status;
        }
    }
    // Coming last and in their given order, these override the mode or resolution when they name
    // the same option, and the later of two equal names stands.
    for (const auto& [name, value] : settings.extraOptions) {
        if (const SANE_Status status = set(name, value); status != SANE_STATUS_GOOD) {
            return status;
        }
    }
    return SANE_STATUS_GOOD;
}

} // namespace scanhelper
