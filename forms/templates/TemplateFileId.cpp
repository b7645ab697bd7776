#include "forms/templates/TemplateFileId.h"

#include <sys/xattr.h>

#include <cerrno>
#include <cstring>

namespace forms {

namespace {

// Template ids are short; a longer attribute is not one of ours.
constexpr std::size_t kMaxIdBytes = 256;

} // namespace

bool WriteTemplateFileId(const std::string& path, const std::string& id, std::string& error) {
    if (::setxattr(path.c_str(), kTemplateIdAttribute, id.data(), id.size(), 0) != 0) {
        const int code = errno;
        error = "模板文件ID写入失败：" + path + "：" +
                (code == ENOTSUP ? std::string("文件系统不支持扩展属性") : std::string(std::strerror(code)));
        return false;
    }
    return true;
}

std::string ReadTemplateFileId(const std::string& path) {
    char buffer[kMaxIdBytes];
    const ssize_t size = ::getxattr(path.c_str(), kTemplateIdAttribute, buffer, sizeof buffer);
    if (size <= 0) {
        return {};
    }
    return std::string(buffer, static_cast<std::size_t>(size));
}

} // namespace forms
