/*
 * Gives a network test what it stands on: an application object, a scratch directory and an open
 * database. A test builds a Folder, takes a file path from it and hands that to
 * OpenSystemDatabase, which creates the schema before connecting. The Folder must outlive whatever
 * uses its files, because its destructor deletes the whole tree.
 */
#pragma once

#include "common/crypto/BuiltInSecrets.h"
#include "common/db/CAdoDatabase.h"
#include "forms/schema/EmptyDatabase.h"

#include <gtest/gtest.h>

#include <QCoreApplication>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

// A private folder per test, the system's empty database in it, and one application object for the
// event loop.
namespace nettest {

inline void EnsureCoreApp() {
    if (QCoreApplication::instance() == nullptr) {
        // QCoreApplication keeps references to argc and argv, so both are static and outlast this
        // call.
        static int argc = 1;
        static char name[] = "test_net";
        static char* argv[] = {name, nullptr};
        new QCoreApplication(argc, argv);
    }
}

class Folder {
public:
    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velm-net-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "cannot make a temporary folder";
        }
        // Copied only now, because mkdtemp writes the name it chose over the X's in pattern.
        m_path = pattern;
    }
    ~Folder() {
        std::error_code ec;
        // Owner rights are put back first, so a directory a test made read-only can still be
        // emptied; the error code overloads keep the destructor from throwing.
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;

    std::string Path() const { return m_path.string() + "/"; }
    std::string File(const std::string& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

// The system's empty database at the path, opened as the service opens it.
inline void OpenSystemDatabase(CAdoDatabase& db, const std::string& path) {
    std::string error;
    ASSERT_TRUE(schema::CreateEmptyDatabase(path, "cipher-of-1", error)) << error;
    ASSERT_TRUE(db.Connect(kDbAccessOdbc, path, "", "Admin", crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
        << db.m_strError;
}

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

} // namespace nettest
