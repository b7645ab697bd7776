/*
 * Gives the image window tests generated pictures, a temporary folder that also serves as the
 * runtime directory, and an archive session backed by a database file. A test puts rows in through
 * Store, and the session's read calls fetch them over the same connection while a shared counter
 * goes up. A database placed in the folder has to be destroyed before it, because the folder's
 * destructor removes the whole tree.
 */
#pragma once

#include "common/crypto/BuiltInSecrets.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/SqlText.h"
#include "common/image/CHImg.h"
#include "common/image/DibPaint.h"
#include "common/image/ImageFileType.h"
#include "forms/hooks/ArchiveSession.h"
#include "forms/schema/EmptyDatabase.h"
#include "platform/ado/Recordset.h"

#include "../../AppTestSupport.h"

#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <unistd.h>

// Pictures, a private working folder and a real database with attachment rows for the image windows.
namespace imagewin {

// Red grows from left to right and green from top to bottom over a fixed blue, so a pixel's colour
// tells its position: with w = 16, x = 15 gives red 255. The max keeps a side of one pixel from
// dividing by zero.
inline QImage Picture(int w, int h) {
    QImage img(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            img.setPixel(x, y, qRgb((x * 255) / std::max(1, w - 1), (y * 255) / std::max(1, h - 1), 90));
        }
    }
    return img;
}

// The picture as the file the path names, in the format its extension asks for.
inline void WritePicture(const QImage& img, const std::string& path) {
    // A failed ASSERT leaves only this helper; the calling test runs on.
    CHImg out;
    ASSERT_TRUE(out.Attach(image::QImageToDib(img)));
    ASSERT_TRUE(out.SaveFile(path, GetImageFileType(path), JpegOptions(), nullptr)) << path;
}

// A file that cannot be opened reads as an empty string.
inline std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// A folder of the test's own, also as the user's runtime folder, so that working files land in it.
class PrivateRoot {
public:
    PrivateRoot() {
        std::string pattern = ::testing::TempDir() + "/velm-images-XXXXXX";
        // mkdtemp writes the final name over the X characters, so it needs a writable,
        // null-terminated buffer.
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        m_root = ::mkdtemp(name.data());
        std::filesystem::create_directories(m_root + "/runtime");
        // The XDG rules ask for a runtime directory that only its owner can access.
        std::filesystem::permissions(m_root + "/runtime", std::filesystem::perms::owner_all);
        // The value is copied because setenv may invalidate the pointer. The optional keeps an
        // unset variable apart from an empty one, so the destructor can restore either.
        const char* old = std::getenv("XDG_RUNTIME_DIR");
        m_old = old ? std::optional<std::string>(old) : std::nullopt;
        ::setenv("XDG_RUNTIME_DIR", (m_root + "/runtime").c_str(), 1);
    }
    ~PrivateRoot() {
        if (m_old) {
            ::setenv("XDG_RUNTIME_DIR", m_old->c_str(), 1);
        } else {
            ::unsetenv("XDG_RUNTIME_DIR");
        }
        // The error code overload keeps a failed removal from throwing out of the destructor.
        std::error_code ec;
        std::filesystem::remove_all(m_root, ec);
    }
    std::string File(const std::string& name) const { return m_root + "/" + name; }
    // The working files the program left.
    // The files in the program's working folders (the locks of the running programs aside).
    std::vector<std::string> WorkingFiles() const {
        std::vector<std::string> files;
        std::error_code ec;
        // With the error code a missing VELM folder gives an empty list instead of an exception.
        for (const auto& e : std::filesystem::recursive_directory_iterator(m_root + "/runtime/VELM", ec)) {
            if (!e.is_directory() && e.path().extension() != ".lock") {
                files.push_back(e.path().string());
            }
        }
        return files;
    }

private:
    std::string m_root;
    std::optional<std::string> m_old;
};

// The system database, empty but for the attachment rows the test stores, and the archive session's
// calls that read it, counted.
class AttachmentDatabase : public forms::ArchiveSession {
public:
    explicit AttachmentDatabase(const std::string& path) {
        std::string error;
        // EXPECT is used since ASSERT contains a return that a constructor does not allow.
        EXPECT_TRUE(schema::CreateEmptyDatabase(path, "", error)) << error;
        EXPECT_TRUE(
            m_db.Connect(kDbAccessOdbc, path, "", "Admin", crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
            << m_db.m_strError;
    }
    ~AttachmentDatabase() override { m_db.Close(); }

    void Store(const std::string& id, const std::string& fileName, const std::string& bytes) {
        ado::RecordsetPtr rs = ado::Recordset::Create();
        // The condition matches no row; the recordset is opened only to add one.
        ASSERT_TRUE(m_db.OpenRecordset("select * from ad03 where 1=0", rs)) << m_db.m_strError;
        ASSERT_TRUE(rs->AddNew());
        ASSERT_TRUE(rs->PutCollect("ID", ado::Variant(id)));
        ASSERT_TRUE(rs->PutCollect("PID", ado::Variant(std::string("CELL"))));
        ASSERT_TRUE(rs->PutCollect("WJM", ado::Variant(fileName)));
        ado::Field sj = rs->GetField("SJ");
        ASSERT_TRUE(sj.AppendChunk(ado::Variant(ado::Bytes(bytes.begin(), bytes.end()))));
        ASSERT_TRUE(rs->Update()) << rs->GetLastError().GetDescription();
        rs->Close();
    }

    bool HasOwner() const override { return true; }
    bool IsEditMode() const override { return false; }

    std::optional<std::string> ReadImageBlob(const std::string& fileId) override {
        // Counted before the query, so failed reads count too.
        ++m_reads;
        ado::RecordsetPtr rs = ado::Recordset::Create();
        // A failed query and an unknown id give the same empty result.
        if (!m_db.OpenRecordset("select sj from ad03 where id=" + SqlQuoteText(fileId), rs) || rs->IsEOF()) {
            return std::nullopt;
        }
        const ado::Variant v = rs->GetCollect("sj");
        if (v.IsNull() || v.GetKind() != ado::Variant::Kind::Bytes) {
            return std::nullopt;
        }
        return std::string(v.AsBytes().begin(), v.AsBytes().end());
    }

    // An empty optional means the query failed; a query without matches gives an empty list.
    std::optional<std::vector<std::vector<std::string>>> QueryRows(const std::string& sql) override {
        ++m_reads;
        ado::RecordsetPtr rs = ado::Recordset::Create();
        if (!m_db.OpenRecordset(sql, rs)) {
            return std::nullopt;
        }
        std::vector<std::vector<std::string>> rows;
        for (; !rs->IsEOF(); rs->MoveNext()) {
            std::vector<std::string> row;
            for (long i = 0; i < rs->GetFieldCount(); ++i) {
                // A value without text becomes an empty string, so each row keeps one entry per
                // field.
                row.push_back(rs->GetCollect(i).ToText().value_or(""));
            }
            rows.push_back(row);
        }
        return rows;
    }

    int Reads() const { return m_reads; }

private:
    CAdoDatabase m_db;
    int m_reads = 0;
};

inline void SaveScreenAs(QWidget& widget, const std::string& name) {
    SaveScreen(widget, "images/" + name);
}

} // namespace imagewin
