// Data files from outside (a backup, a report-data file of another office): any bytes are opened, checked
// and imported into a system database in both modes, and read as the report-data dialog reads them. A
// good seed is the empty data file of the build (build/resources/datafile/EmptyDataFile.db) and data files
// the tests write. Whatever the bytes, nothing crashes, and a refused file leaves the database unchanged.
#include "admin/DataFile.h"
#include "admin/DataImport.h"
#include "admin/ReportFile.h"
#include "common/db/CAdoDatabase.h"
#include "forms/schema/EmptyDatabase.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

struct Folder {
    std::string dir;
    std::string pristine; // the system database as made
    std::string system;   // the copy each input is imported into
    std::string input;

    Folder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "velm-fuzz-datafile-XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr) {
            std::abort();
        }
        dir = pattern;
        setenv("XDG_RUNTIME_DIR", dir.c_str(), 1);
        pristine = dir + "/pristine.db";
        system = dir + "/system.db";
        input = dir + "/input.vrx";
        std::string error;
        if (!schema::CreateEmptyDatabase(pristine, "fuzz", error)) {
            std::abort();
        }
    }
};

Folder& F() {
    static Folder f;
    return f;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Folder& f = F();
    std::ofstream(f.input, std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    std::vector<std::unique_ptr<OrgNode>> nodes;
    std::string message;
    admin::ReadReportFileNodes(f.input, nodes, message);
    for (const admin::ImportMode mode : {admin::ImportMode::Report, admin::ImportMode::Restore}) {
        std::filesystem::copy_file(f.pristine, f.system, std::filesystem::copy_options::overwrite_existing);
        CAdoDatabase db;
        if (!admin::ConnectDataFile(db, f.system)) {
            std::abort();
        }
        const std::string error = admin::ImportDataFile(db, mode, f.input, "R", nullptr, nullptr);
        if (!error.empty() && db.QueryValue("select count(*) from AD01") != "0") {
            std::abort(); // a failed import keeps nothing
        }
    }
    return 0;
}
