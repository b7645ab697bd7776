/*
 * Derives the shown post date and the nominal age from stored date texts, handing back the text
 * unchanged or 0 where it is too short.
 */
#include "org/tree/OrgNode.h"

#include "common/text/CFuncString.h"

std::string OrgNode::ShortenPostDate(const std::string& postDate) {
    std::size_t characters = 0;
    for (const char c : postDate) {
        // UTF-8 continuation bytes have the form 10xxxxxx and are skipped, so this counts
        // characters, not bytes.
        characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80 ? 1 : 0;
    }
    if (characters < 8) {
        return postDate;
    }
    const std::size_t dash = postDate.rfind('-');
    if (dash == std::string::npos || dash == 0) {
        return postDate;
    }
    return postDate.substr(0, dash);
}

int OrgNode::AgeFromBirthDate(const std::string& birthDate, int currentYear) {
    if (birthDate.size() < 4) {
        return 0;
    }
    // The birth year itself counts as one: born 1980, the age in 2020 is 41.
    return currentYear - CFuncString::StringToInt(birthDate.substr(0, 4)) + 1;
}
