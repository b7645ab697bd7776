/*
 * Checks the encryption library from outside, as a program that loads it sees it: the text
 * functions' results, their behaviour on failure and the names in the symbol table. The fixture
 * loads the library for each test and looks its functions up by name. The last test does not use
 * the loader for its check but parses the ELF file, because a lookup can confirm a known name but
 * cannot list the others.
 */
#include "crypt/CTextCipher.h"

#include "platform/ui/core/MessageBox.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

// The real libBrelCrypt.so of the staged program folder, loaded by path as the programs load it.
class LibraryExports : public testing::Test {
protected:
    void SetUp() override {
        m_handle = dlopen(VELM_PROGRAM_DIR "/libBrelCrypt.so", RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(m_handle, nullptr) << dlerror();
        encrypt = Find<Cipher>("Text_Encrypt");
        decrypt = Find<Cipher>("Text_Decrypt");
        isEncrypted = Find<int (*)(const char*)>("Text_IsEncrypted");
    }
    void TearDown() override {
        if (m_handle != nullptr) {
            dlclose(m_handle);
        }
    }
    template <typename F>
    F Find(const char* name) {
        // dlsym gives an address for functions and variables alike and null for an unknown name,
        // so callers check the result before using it.
        return reinterpret_cast<F>(dlsym(m_handle, name));
    }

    using Cipher = int (*)(const char*, char**, const char*);
    // Both functions take the text, the place for the result and the key, and return 1 on success
    // or 0 on failure.
    Cipher encrypt = nullptr;
    Cipher decrypt = nullptr;
    int (*isEncrypted)(const char*) = nullptr;
    void* m_handle = nullptr;
};

TEST_F(LibraryExports, TextExportsRoundTrip) {
    ASSERT_TRUE(encrypt && decrypt && isEncrypted);
    char* result = nullptr;
    ASSERT_EQ(encrypt("secret", &result, "key"), 1);
    // Copied now, because the decrypt call below puts its own result into the same pointer.
    const std::string encrypted = result;
    // Equal results from the library and the linked class also show that the same text and key
    // give the same cipher text.
    EXPECT_EQ(encrypted, CTextCipher().Encrypt("secret", "key"));
    EXPECT_EQ(isEncrypted(encrypted.c_str()), 1);
    EXPECT_EQ(isEncrypted("secret"), 0);
    EXPECT_EQ(isEncrypted(nullptr), 0);

    ASSERT_EQ(decrypt(encrypted.c_str(), &result, "key"), 1);
    EXPECT_STREQ(result, "secret");
}

TEST_F(LibraryExports, FailureLeavesTheResultPointerAlone) {
    char sentinel[] = "untouched";
    char* result = sentinel;
    const std::string encrypted = CTextCipher().Encrypt("secret", "key");
    EXPECT_EQ(decrypt(encrypted.c_str(), &result, "other"), 0);
    EXPECT_EQ(decrypt("not encrypted", &result, "key"), 0);
    // Compares addresses, not characters: a failed call must not even store a null pointer.
    EXPECT_EQ(result, sentinel);

    // Created after the failed decrypt calls, so the three messages counted below belong to the
    // three refused encrypt calls, in their order.
    ui::MessageBoxSeam seam;
    EXPECT_EQ(encrypt("", &result, "key"), 0);
    EXPECT_EQ(encrypt(nullptr, &result, "key"), 0);
    EXPECT_EQ(encrypt("secret", &result, ""), 0);
    EXPECT_EQ(result, sentinel);
    ASSERT_EQ(seam.Shown().size(), 3u);
    EXPECT_EQ(seam.Shown()[0].text, "加密文本不能为空！");
    EXPECT_EQ(seam.Shown()[2].text, "密码不能为空！");
}

TEST_F(LibraryExports, TemplateLeftovers) {
    auto fn = Find<int (*)()>("fnBrelCrypt");
    // This export is a variable, so the lookup gives its address and the value is read through it.
    auto n = Find<int*>("nBrelCrypt");
    ASSERT_TRUE(fn && n);
    EXPECT_EQ(fn(), 42);
    EXPECT_EQ(*n, 0);
}

// The names the library's dynamic symbol table defines, read from the file itself.
std::vector<std::string> DefinedDynamicSymbols(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    std::vector<std::string> names;
    // A file that cannot be opened reads as empty and ends here with no names, which the caller
    // notices as missing exports.
    if (bytes.size() < sizeof(Elf64_Ehdr)) {
        return names;
    }
    const auto* elf = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    // The section table must end within the file before its entries are read.
    if (elf->e_shoff + static_cast<std::uint64_t>(elf->e_shnum) * sizeof(Elf64_Shdr) > bytes.size()) {
        return names;
    }
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + elf->e_shoff);
    for (int i = 0; i < elf->e_shnum; ++i) {
        // In a dynamic symbol section, sh_link is the index of the string table that holds its
        // names, so it must be a valid section number.
        if (sections[i].sh_type != SHT_DYNSYM || sections[i].sh_link >= elf->e_shnum) {
            continue;
        }
        const Elf64_Shdr& strings = sections[sections[i].sh_link];
        const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + sections[i].sh_offset);
        // The section stores its size in bytes; at 24 bytes a symbol, 240 bytes hold 10 symbols.
        for (std::size_t k = 0; k < sections[i].sh_size / sizeof(Elf64_Sym); ++k) {
            // Undefined symbols are imports from other libraries, and a name offset of 0 means no
            // name.
            if (symbols[k].st_shndx != SHN_UNDEF && symbols[k].st_name != 0) {
                // st_name is an offset into the string table, where each name ends with a zero
                // byte.
                names.emplace_back(bytes.data() + strings.sh_offset + symbols[k].st_name);
            }
        }
    }
    return names;
}

TEST_F(LibraryExports, OnlyTheLibrarysOwnNamesAreExported) {
    const std::vector<std::string> names = DefinedDynamicSymbols(VELM_PROGRAM_DIR "/libBrelCrypt.so");
    for (const char* wanted : {"Text_Encrypt", "Text_Decrypt", "Text_IsEncrypted", "File_Encrypt", "File_Decrypt",
                               "File_IsEncrypted", "fnBrelCrypt", "nBrelCrypt", "_ZN10CBrelCryptC1Ev"}) {
        // Finding these names also proves that the list was read, without which the search below
        // would pass on an empty list.
        EXPECT_EQ(std::count(names.begin(), names.end(), wanted), 1) << wanted;
    }
    // Our classes and secrets stay inside the library: nothing of them can clash with a program's own copy.
    for (const std::string& name : names) {
        // Searched as parts of mangled C++ names, where a length precedes each identifier:
        // "6crypto" is the namespace crypto.
        for (const char* ours : {"CTextCipher", "CFileCipher", "CBlowfishCipher", "CRc4", "CTextCoder", "6crypto",
                                 "4text", "PackTextBlock"}) {
            EXPECT_EQ(name.find(ours), std::string::npos) << name;
        }
    }
}

} // namespace
