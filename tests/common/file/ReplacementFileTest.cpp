/*
 * Checks the permissions of a file written through ReplacementFile, first while it is partial and
 * then after Commit has put it in the target's place.
 */
#include "common/file/ReplacementFile.h"

#include "FileTestFolder.h"

#include <sys/stat.h>

namespace {

// Keeps the permission bits and drops the file type; a file that can't be examined gives 0.
unsigned ModeOf(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 ? info.st_mode & 07777 : 0u;
}

using ReplacementFileTest = FileTestFolder;

// A partial file is its user's alone, whatever the target's permissions; the whole file takes them.
TEST_F(ReplacementFileTest, APartialFileIsPrivateAndTheWholeOneTakesTheTargetsMode) {
    // Fixes the mask so that the new file's mode is known: 0666 without 022 is 0644. The 0664 row
    // shows that an existing target's mode is taken over whole, since the mask would have removed
    // its group write bit.
    const mode_t mask = ::umask(022);
    struct Row {
        const char* name;
        bool targetExists;
        unsigned targetMode;
        unsigned expected;
    };
    const Row rows[] = {
        {"readable by all", true, 0644, 0644},
        {"group may write", true, 0664, 0664},
        {"new file", false, 0, 0644},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string target = P(std::string(row.name) + ".bak");
        if (row.targetExists) {
            Touch(std::string(row.name) + ".bak", "old");
            ::chmod(target.c_str(), row.targetMode);
        }
        ReplacementFile file(target);
        ASSERT_TRUE(file.Open());
        ASSERT_TRUE(file.Write("new", 3));
        // Must be checked before Commit, while the content is still under its temporary name.
        EXPECT_EQ(ModeOf(file.TemporaryPath()), 0600u);
        ASSERT_TRUE(file.Commit());
        EXPECT_EQ(ModeOf(target), row.expected);
    }
    ::umask(mask);
}

} // namespace
