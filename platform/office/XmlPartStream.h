#pragma once

#include <expat.h>
#include <zip.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <string_view>

// The parts of an .xlsx package, read as streams of elements through the pull parser: the reader of each
// part derives from XmlPartStream and sees its elements one by one, never a whole tree.
namespace office {

// Why a workbook is refused, for the user.
inline constexpr const char* kDamaged = "文件不是.xlsx工作簿，或已损坏";
inline constexpr const char* kBlockTooLarge = "工作表的单元格范围过大";
inline constexpr const char* kTextTooLong = "单元格文字超过1 MB";

// An element's name without its namespace prefix.
inline std::string_view LocalName(std::string_view name) {
    const std::size_t colon = name.find(':');
    return colon == std::string_view::npos ? name : name.substr(colon + 1);
}

// The value of the attribute of the local name, "" when missing.
inline std::string_view Attribute(const XML_Char** attributes, std::string_view local) {
    for (const XML_Char** a = attributes; a != nullptr && *a != nullptr; a += 2) {
        if (LocalName(a[0]) == local) {
            return a[1];
        }
    }
    return {};
}

// The whole text as a number; false for anything else (and for a number that is not finite).
inline bool ParseInt(std::string_view text, long long& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size();
}

inline bool ParseDouble(std::string_view text, double& value) {
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    return ec == std::errc() && end == text.data() + text.size() && std::isfinite(value);
}

// One part read as a stream of elements. The subclass sees local names; it ends the reading early with
// Finish (the rest is not needed) or Refuse.
class XmlPartStream {
public:
    virtual ~XmlPartStream() = default;

    virtual void OnStart(std::string_view name, const XML_Char** attributes) = 0;
    virtual void OnEnd(std::string_view name) = 0;
    virtual void OnText(std::string_view) {}

    void Finish() { Stop(); }
    void Refuse(std::string error, std::string cause);
    bool Refused() const { return m_refused; }
    const std::string& Error() const { return m_error; }
    const std::string& Cause() const { return m_cause; }

    enum class Outcome { Read, Missing, Failed };
    // Streams the part through the parser; on Failed, Error and Cause say why.
    Outcome Parse(zip_t* zip, const std::string& part);

private:
    static void XMLCALL Start(void* self, const XML_Char* name, const XML_Char** attributes);
    static void XMLCALL End(void* self, const XML_Char* name);
    static void XMLCALL Text(void* self, const XML_Char* text, int length);
    static void XMLCALL Other(void* self, const XML_Char*, const XML_Char*);
    static void XMLCALL Comment(void* self, const XML_Char*);
    static void XMLCALL Doctype(void* self, const XML_Char*, const XML_Char*, const XML_Char*, int);

    void Stop();

    XML_Parser m_parser = nullptr;
    bool m_stopped = false;
    bool m_refused = false;
    bool m_heard = false; // an event came from the block being parsed
    int m_depth = 0;
    std::string m_error;
    std::string m_cause;
};

} // namespace office
