/*
 * Reads and writes five descriptive texts of a file, choosing the store by what the file is: the
 * summary of a compound file, the properties of a package, or extended attributes for any other
 * regular file. Reading and writing test the kinds in the same order, so a text is looked for
 * where it was written. An index from 0 to 4 stands for the same property in the name list and the
 * attribute list, and is also what the compound and package writers receive.
 */
#include "platform/office/DocumentProperties.h"

#include "platform/ole/SummaryProperties.h"

#include <sys/stat.h>
#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace office {

namespace {

// Both lists must keep the same order: the position found in one is used in the other.
constexpr const char* kNames[5] = {"标题", "主题", "关键字", "备注", "作者"};
constexpr const char* kAttributes[5] = {"user.Title", "user.Subject", "user.Keywords", "user.Comments", "user.Author"};
constexpr std::size_t kMaxAttributeBytes = 64 * 1024;

bool IsRegularFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// Empty when the attribute is absent, empty, unreadable or larger than the buffer; the caller
// cannot tell these apart.
std::string ReadAttribute(const std::string& path, const char* name) {
    std::string value(kMaxAttributeBytes, '\0');
    const ssize_t size = ::getxattr(path.c_str(), name, value.data(), value.size());
    if (size <= 0) {
        return {};
    }
    value.resize(static_cast<std::size_t>(size));
    return value;
}

bool WriteAttribute(const std::string& path, const char* name, const std::string& value, std::string& error) {
    if (::setxattr(path.c_str(), name, value.data(), value.size(), 0) != 0) {
        // errno is copied first, since building the message could change it.
        const int code = errno;
        error = code == ENOTSUP ? std::string("文件系统不支持扩展属性") : std::string(std::strerror(code));
        return false;
    }
    return true;
}

} // namespace

int DocumentPropertyIndex(const std::string& name) {
    for (int i = 0; i < 5; ++i) {
        if (name == kNames[i]) {
            return i;
        }
    }
    return -1;
}

// A path that is no regular file leaves the list empty, whereas a package that cannot be read
// gives five empty texts.
void GetDocumentProperties(const std::string& path, std::vector<std::string>& values) {
    values.clear();
    if (!IsRegularFile(path)) {
        return;
    }
    std::string error;
    if (ole::IsCompoundFile(path)) {
        ole::SummaryTexts texts;
        // Properties that cannot be read are shown empty, as a package's are.
        (void)ole::ReadSummaryTexts(path, texts, error);
        values.assign(texts.begin(), texts.end());
        return;
    }
    if (IsPackage(path)) {
        if (!ReadPackageProperties(path, values, error)) {
            values.assign(5, std::string());
        }
        return;
    }
    for (const char* attribute : kAttributes) {
        values.push_back(ReadAttribute(path, attribute));
    }
}

// The name is checked before the file is touched. The error is set only on failure, and may be
// null.
bool SetDocumentProperties(const std::string& path, const std::string& name, const std::string& value,
                           std::string* error) {
    std::string why;
    const int index = DocumentPropertyIndex(name);
    bool written = false;
    if (index < 0) {
        why = "属性名称无效：" + name;
    } else if (!IsRegularFile(path)) {
        why = "文件不存在：" + path;
    } else if (ole::IsCompoundFile(path)) {
        written = ole::WriteSummaryText(path, index, value, why);
    } else if (IsPackage(path)) {
        written = WritePackageProperty(path, index, value, why);
    } else {
        written = WriteAttribute(path, kAttributes[index], value, why);
    }
    if (!written && error != nullptr) {
        *error = why;
    }
    return written;
}

} // namespace office
