/*
 * Takes picture addresses apart and adds a drawing size to them, leaving all URL parsing to
 * libcurl. Both public functions parse into a handle that frees itself and then read from it
 * through GetPart, which copies libcurl's text into a std::string and releases the original with
 * curl_free. Nothing is fetched here.
 */
#include "common/net/ImageAddress.h"

#include "platform/net/Addresses.h"

#include <curl/curl.h>

#include <memory>

namespace {

struct UrlDeleter {
    void operator()(CURLU* url) const { curl_url_cleanup(url); }
};
using Url = std::unique_ptr<CURLU, UrlDeleter>;

Url ParseUrl(const std::string& address) {
    Url url(curl_url());
    if (!url || curl_url_set(url.get(), CURLUPART_URL, address.c_str(), 0) != CURLUE_OK) {
        return nullptr;
    }
    return url;
}

bool GetPart(CURLU* url, CURLUPart part, std::string& value, unsigned flags = 0) {
    char* text = nullptr;
    const CURLUcode code = curl_url_get(url, part, &text, flags);
    if (code != CURLUE_OK) {
        value.clear();
        return false;
    }
    value = text;
    curl_free(text);
    return true;
}

} // namespace

bool SplitImageAddress(const std::string& address, ImageAddress& parts) {
    parts = ImageAddress();
    Url url = ParseUrl(address);
    if (!url || !GetPart(url.get(), CURLUPART_SCHEME, parts.scheme)) {
        return false;
    }
    if (parts.scheme != "http" && parts.scheme != "https" && parts.scheme != "ftp") {
        return false;
    }
    std::string port;
    // CURLU_DEFAULT_PORT makes libcurl supply the scheme's port when the address names none, for
    // example 443 for https; without the flag such an address would fail here.
    if (!GetPart(url.get(), CURLUPART_HOST, parts.host) || parts.host.empty() ||
        !GetPart(url.get(), CURLUPART_PORT, port, CURLU_DEFAULT_PORT)) {
        return false;
    }
    const std::optional<int> number = net::ParsePort(port);
    if (!number) {
        return false;
    }
    parts.port = *number;
    // These results are ignored because an address may lack a user or password; GetPart leaves the
    // missing field empty.
    GetPart(url.get(), CURLUPART_USER, parts.user, CURLU_URLDECODE);
    GetPart(url.get(), CURLUPART_PASSWORD, parts.password, CURLU_URLDECODE);
    GetPart(url.get(), CURLUPART_PATH, parts.path);
    std::string query;
    parts.hasQuery = GetPart(url.get(), CURLUPART_QUERY, query);
    if (parts.hasQuery) {
        parts.path += "?" + query;
    }
    return true;
}

std::string AddressWithDrawSize(const std::string& address, int width, int height) {
    Url url = ParseUrl(address);
    std::string result;
    const std::string size = "drawwidth=" + std::to_string(width) + "&drawheight=" + std::to_string(height);
    // With a size of 120 x 80 the query "a=1" becomes "a=1&drawwidth=120&drawheight=80". If any
    // step fails, the address comes back unchanged.
    if (!url || curl_url_set(url.get(), CURLUPART_QUERY, size.c_str(), CURLU_APPENDQUERY) != CURLUE_OK ||
        !GetPart(url.get(), CURLUPART_URL, result)) {
        return address;
    }
    return result;
}
