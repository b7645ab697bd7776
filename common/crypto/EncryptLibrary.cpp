#include "common/crypto/EncryptLibrary.h"

#include "platform/text/Gbk.h"

#include <dlfcn.h>

#include <filesystem>
#include <mutex>

namespace crypto {
namespace {

using IsEncryptedFunction = int (*)(const char*);
using CipherFunction = int (*)(const char*, char**, const char*);

struct Folder {
    std::mutex mutex;
    std::string path;
};

Folder& TheFolder() {
    static Folder folder;
    return folder;
}

std::string& LastError() {
    thread_local std::string error;
    return error;
}

std::optional<std::string> Fail(std::string why) {
    LastError() = std::move(why);
    return std::nullopt;
}

// The folder of the running program's executable.
std::string ProgramFolder() {
    std::error_code error;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
    return error ? std::string() : exe.parent_path().string();
}

// Loaded for one call; unloaded when it goes out of scope.
class LoadedLibrary {
public:
    explicit LoadedLibrary(const std::string& path) : m_handle(dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
        if (m_handle == nullptr) {
            const char* why = dlerror();
            m_error = "加密库加载失败：" + path + (why != nullptr ? std::string(" (") + why + ")" : std::string());
        }
    }
    ~LoadedLibrary() {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool IsLoaded() const { return m_handle != nullptr; }
    const std::string& Error() const { return m_error; }

    template <typename Function>
    Function Find(const char* name) {
        return m_handle != nullptr ? reinterpret_cast<Function>(dlsym(m_handle, name)) : nullptr;
    }

private:
    void* m_handle;
    std::string m_error;
};

enum class Direction { Encrypt, Decrypt };

std::optional<std::string> Run(Direction direction, std::string_view text, std::string_view key) {
    // The library takes zero-terminated texts: one with a zero inside would be enciphered cut short.
    if (text.find('\0') != std::string_view::npos || key.find('\0') != std::string_view::npos) {
        return Fail("文本或密钥中含有空字符！");
    }
    const std::optional<std::string> gbkText = text::Utf8ToGbk(text);
    const std::optional<std::string> gbkKey = text::Utf8ToGbk(key);
    if (!gbkText || !gbkKey) {
        return Fail("文本含有GBK以外的字符！");
    }
    LoadedLibrary library(EncryptLibraryPath());
    if (!library.IsLoaded()) {
        return Fail(library.Error());
    }
    const char* cipherName = direction == Direction::Encrypt ? "Text_Encrypt" : "Text_Decrypt";
    auto isEncrypted = library.Find<IsEncryptedFunction>("Text_IsEncrypted");
    auto cipher = library.Find<CipherFunction>(cipherName);
    if (isEncrypted == nullptr || cipher == nullptr) {
        return Fail("加密库缺少导出函数！");
    }
    const bool encrypted = isEncrypted(gbkText->c_str()) != 0;
    if (encrypted == (direction == Direction::Encrypt)) {
        return std::string(text);
    }
    char* result = nullptr;
    // The result lives in the library's static text: copy it before the library is unloaded.
    if (cipher(gbkText->c_str(), &result, gbkKey->c_str()) == 0 || result == nullptr) {
        return Fail(direction == Direction::Encrypt ? "加密失败！" : "解密失败！");
    }
    std::optional<std::string> utf8 = text::GbkToUtf8(result);
    if (!utf8) {
        return Fail("解密结果不是GBK文本！");
    }
    return utf8;
}

} // namespace

void SetEncryptLibraryFolder(std::string folder) {
    std::lock_guard lock(TheFolder().mutex);
    TheFolder().path = std::move(folder);
}

std::string EncryptLibraryPath() {
    std::string folder;
    {
        std::lock_guard lock(TheFolder().mutex);
        folder = TheFolder().path;
    }
    if (folder.empty()) {
        folder = ProgramFolder();
    }
    return (std::filesystem::path(folder) / kEncryptLibraryFileName).string();
}

const std::string& EncryptLibraryError() {
    return LastError();
}

} // namespace crypto

std::optional<std::string> Encrypt_TextEncrypt(std::string_view text, std::string_view key) {
    return crypto::Run(crypto::Direction::Encrypt, text, key);
}

std::optional<std::string> Encrypt_TextDecrypt(std::string_view text, std::string_view key) {
    return crypto::Run(crypto::Direction::Decrypt, text, key);
}
