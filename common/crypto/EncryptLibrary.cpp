#include "common/crypto/EncryptLibrary.h"

#include "platform/text/Gbk.h"

#include <dlfcn.h>
#include <sys/stat.h>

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

// The library as loaded: kept for the process, since loading it (relocating it and its dependencies) takes
// longer than the cipher itself. The file it came from is known by its identity, so that a library put in its
// place is loaded at the next call, as when it was loaded for each call.
class KeptLibrary {
public:
    ~KeptLibrary() { Unload(); }

    // The library at the path, loaded unless the one kept is that file; nullptr with the reason why not.
    void* Handle(const std::string& path, std::string& error) {
        struct stat info {};
        const bool found = ::stat(path.c_str(), &info) == 0;
        if (m_handle != nullptr && found && path == m_path && info.st_dev == m_info.st_dev &&
            info.st_ino == m_info.st_ino && info.st_size == m_info.st_size &&
            info.st_mtim.tv_sec == m_info.st_mtim.tv_sec && info.st_mtim.tv_nsec == m_info.st_mtim.tv_nsec) {
            return m_handle;
        }
        Unload();
        m_handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (m_handle == nullptr) {
            const char* why = dlerror();
            error = "加密库加载失败：" + path + (why != nullptr ? std::string(" (") + why + ")" : std::string());
            return nullptr;
        }
        m_path = path;
        m_info = info;
        return m_handle;
    }

private:
    void Unload() {
        if (m_handle != nullptr) {
            dlclose(m_handle);
            m_handle = nullptr;
        }
    }

    void* m_handle = nullptr;
    std::string m_path;
    struct stat m_info {};
};

// One call at a time (the service's workers call it too): the result lives in the library's static text until it
// is copied. A message box of the library may run the window thread's events, which may call again.
std::recursive_mutex& LibraryMutex() {
    static std::recursive_mutex mutex;
    return mutex;
}

KeptLibrary& TheLibrary() {
    static KeptLibrary library;
    return library;
}

template <typename Function>
Function Find(void* handle, const char* name) {
    return reinterpret_cast<Function>(dlsym(handle, name));
}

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
    const std::string path = EncryptLibraryPath();
    const std::lock_guard lock(LibraryMutex());
    std::string error;
    void* library = TheLibrary().Handle(path, error);
    if (library == nullptr) {
        return Fail(error);
    }
    const char* cipherName = direction == Direction::Encrypt ? "Text_Encrypt" : "Text_Decrypt";
    auto isEncrypted = Find<IsEncryptedFunction>(library, "Text_IsEncrypted");
    auto cipher = Find<CipherFunction>(library, cipherName);
    if (isEncrypted == nullptr || cipher == nullptr) {
        return Fail("加密库缺少导出函数！");
    }
    const bool encrypted = isEncrypted(gbkText->c_str()) != 0;
    if (encrypted == (direction == Direction::Encrypt)) {
        return std::string(text);
    }
    char* result = nullptr;
    // The result lives in the library's static text: copied before the next call.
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
