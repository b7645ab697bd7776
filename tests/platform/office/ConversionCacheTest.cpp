/*
 * Exercises a cache that keeps converted PDFs under a hash of the source document's bytes.
 * KeyOfFile makes the key, Put copies a finished PDF in under it, and Find returns the kept file's
 * path or nothing. The tests follow that order in a temporary folder, then look at file modes,
 * refused keys and which entry goes when the size bound is passed. The last one changes
 * environment variables of the whole process and has to put them back.
 */
#include "platform/office/ConversionCache.h"
#include "tests/platform/ado/AdoTestSupport.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), {});
}

std::string Write(const std::string& path, const std::string& bytes) {
    // The unnamed stream is closed at the end of this statement, so the bytes are in the file
    // before a caller hashes or copies it.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

unsigned ModeOf(const std::string& path) {
    // Zeroed first, so a failed lstat yields mode 0, which matches neither mode the test expects.
    struct stat info {};
    ::lstat(path.c_str(), &info);
    return info.st_mode & 0777;
}

// Marks the file as shown the given number of seconds ago.
void ShownAgo(const std::string& path, int seconds) {
    struct timeval now {};
    ::gettimeofday(&now, nullptr);
    // Access and modification time are both set, in whole seconds.
    const struct timeval times[2] = {{now.tv_sec - seconds, 0}, {now.tv_sec - seconds, 0}};
    ::utimes(path.c_str(), times);
}

class ConversionCacheTest : public ::testing::Test {
protected:
    std::string Key(const std::string& bytes) {
        // Each call writes a new file (doc-0, doc-1 and so on), so two equal keys can only come
        // from equal bytes, not from a shared path.
        return office::ConversionCache::KeyOfFile(Write(m_dir.File("doc-" + std::to_string(m_docs++)), bytes));
    }
    adotest::TempDir m_dir;
    int m_docs = 0;
};

} // namespace

TEST_F(ConversionCacheTest, APdfKeptUnderItsDocumentsHashIsFoundAgainInAPrivateFolder) {
    const office::ConversionCache cache(m_dir.File("cache/VELM/pdf"));
    const std::string key = Key("document");
    // The SHA-256 of the bytes, as sha256sum prints it.
    EXPECT_EQ(key, "43cc23fa52b87b4cc1d02b5b114154151d6adddb17c9fddc06b027fa99e24008");
    EXPECT_FALSE(cache.Find(key)) << "nothing before the first conversion";

    ASSERT_TRUE(cache.Put(key, Write(m_dir.File("made.pdf"), "%PDF-1.6 pages")));
    const std::optional<std::string> found = cache.Find(key);
    ASSERT_TRUE(found);
    EXPECT_EQ(ReadAll(*found), "%PDF-1.6 pages");
    EXPECT_EQ(ModeOf(m_dir.File("cache/VELM/pdf")), 0700u);
    EXPECT_EQ(ModeOf(*found), 0600u);

    // A changed document is another document.
    EXPECT_NE(Key("document, edited"), key);
    EXPECT_FALSE(cache.Find(Key("document, edited")));
    EXPECT_EQ(Key("document"), key);
}

TEST_F(ConversionCacheTest, KeysThatAreNoHashNeverReachTheFileSystem) {
    const office::ConversionCache cache(m_dir.File("cache"));
    const std::string pdf = Write(m_dir.File("made.pdf"), "%PDF");
    // One key for each way to fail: empty, a path, 64 characters that are not hex digits, one
    // digit short, and upper case.
    for (const std::string& key : {std::string(), std::string("../../etc/passwd"), std::string(64, 'g'),
                                   std::string(63, 'a'), std::string(64, 'A')}) {
        EXPECT_FALSE(cache.Put(key, pdf)) << key;
        EXPECT_FALSE(cache.Find(key)) << key;
    }
    EXPECT_EQ(office::ConversionCache::KeyOfFile(m_dir.File("missing.doc")), "");
}

TEST_F(ConversionCacheTest, TheLeastRecentlyShownGoWhenTheCacheOutgrowsItsBound) {
    // The bound holds two PDFs of 100 bytes but not three: the third makes 300, and dropping one
    // brings it back to 200.
    const office::ConversionCache cache(m_dir.File("cache"), 250);
    const std::string old = Key("old");
    const std::string shownSince = Key("shown since");
    const std::string newer = Key("newer");
    ASSERT_TRUE(cache.Put(old, Write(m_dir.File("a.pdf"), std::string(100, 'a'))));
    ASSERT_TRUE(cache.Put(shownSince, Write(m_dir.File("b.pdf"), std::string(100, 'b'))));
    // Setting the times apart fixes an order that two Puts in quick succession might not show.
    ShownAgo(m_dir.File("cache/" + old + ".pdf"), 300);
    ShownAgo(m_dir.File("cache/" + shownSince + ".pdf"), 200);
    // Shown again now: it is kept before "old".
    ASSERT_TRUE(cache.Find(shownSince));
    ASSERT_TRUE(cache.Put(newer, Write(m_dir.File("c.pdf"), std::string(100, 'c'))));
    EXPECT_FALSE(cache.Find(old));
    EXPECT_TRUE(cache.Find(shownSince));
    EXPECT_TRUE(cache.Find(newer));
}

TEST_F(ConversionCacheTest, TheUsersCacheFolderFollowsXdgCacheHome) {
    const char* old = std::getenv("XDG_CACHE_HOME");
    // Copied now, because setenv may invalidate the pointer getenv returned.
    const std::string saved = old != nullptr ? old : "";
    ::setenv("XDG_CACHE_HOME", "/somewhere/cache", 1);
    EXPECT_EQ(office::ConversionCache::DefaultFolder(), "/somewhere/cache/VELM/pdf/");
    ::setenv("XDG_CACHE_HOME", "relative", 1);
    // A relative XDG_CACHE_HOME is passed over in favour of the home folder.
    EXPECT_EQ(office::ConversionCache::DefaultFolder(), std::string(std::getenv("HOME")) + "/.cache/VELM/pdf/");
    // Without a home either: a folder of the user's own, never one below the root.
    const std::string home = std::getenv("HOME");
    ::unsetenv("HOME");
    EXPECT_EQ(office::ConversionCache::DefaultFolder(), "/var/tmp/VELM-" + std::to_string(::getuid()) + "/pdf/");
    ::setenv("HOME", home.c_str(), 1);
    // Only the null test still uses the old pointer; it tells an unset variable from an empty one.
    if (old != nullptr) {
        ::setenv("XDG_CACHE_HOME", saved.c_str(), 1);
    } else {
        ::unsetenv("XDG_CACHE_HOME");
    }
}
