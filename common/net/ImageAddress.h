#pragma once

#include <string>

// The parts of a picture's address: "http", "https" or "ftp" only.
struct ImageAddress {
    std::string scheme; // lower case
    std::string host;
    int port = 0;     // the scheme's port when the address names none
    std::string user; // decoded; empty when the address has none
    std::string password;
    std::string path; // from the first "/" on, with "?" and the query when there is one
    bool hasQuery = false;
};

// Splits the address; false for an address that is no valid URL or has another scheme.
bool SplitImageAddress(const std::string& address, ImageAddress& parts);

// The address with "drawwidth" and "drawheight" added to its query ("?" when it has none, else "&").
std::string AddressWithDrawSize(const std::string& address, int width, int height);
