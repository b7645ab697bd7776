/*
 * Builds a complete setup program in a temporary folder, runs the installer on it and gives tests
 * the means to inspect the result. SetUp points the home and XDG variables into that folder and
 * fills a map from resource id to content. A test changes the map, the locations or the queued
 * answers and then calls Install, which packs the map, opens it as a payload and runs the steps.
 * Changes must therefore come before that call. Messages and progress of several Install calls in
 * one test add up unless the test clears them.
 */
#pragma once

#include "SetupTestSupport.h"
#include "common/db/CAdoDatabase.h"
#include "common/crypto/BuiltInSecrets.h"
#include "forms/schema/EmptyDatabase.h"
#include "platform/ui/core/MessageBox.h"
#include "setup/CInstaller.h"
#include "setup/CSetupPayload.h"
#include "setup/InstallLocations.h"
#include "setup/InstallUi.h"
#include "setup/PayloadResources.h"
#include "setup/SettingsFileWriter.h"
#include "setup/SetupSettings.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace setuptest {

// These titles name the .tmp entries packed in SetUp and are expected back as the TMC column in
// TemplateRows.
inline const char* kMainVolume = "领导干部廉政档案正卷";
inline const char* kPetitions = "领导干部信访举报调查处理情况表";

// The window's side of the steps: questions and messages through the message-box seam, progress
// counted.
class RecordingUi : public setup::InstallUi {
public:
    // Each total is recorded, and a total of 0 also switches counting: later steps go to
    // stepsAfterTotal.
    void SetProgressTotal(int total) override {
        totals.push_back(total);
        m_total = total;
    }
    // Steps reported before the first total also land in stepsAfterTotal, because m_total starts
    // at 0.
    void StepProgress() override { ++(m_total > 0 ? steps : stepsAfterTotal); }
    void SetBusy(bool busy) override { busyChanges.push_back(busy); }

    std::vector<int> totals;
    int steps = 0;
    int stepsAfterTotal = 0;
    std::vector<bool> busyChanges;

private:
    int m_total = 0;
};

// A payload as the build makes it, its entries changed as each test needs, and the test's own home,
// settings and desktop folders.
class InstallerTest : public testing::Test {
protected:
    // A test may call this again between cases: it replaces the folder and assigns each entry
    // anew, so an entry erased or damaged by one case is back for the next.
    void SetUp() override {
        m_temp = std::make_unique<TempFolder>();
        for (const char* folder : {"home/Desktop", "data", "config"}) {
            fs::create_directories(m_temp->Path() / folder);
        }
        // The variables belong to the whole process, so code that looks up the home or XDG folders
        // itself lands in the test's folder too.
        setenv("HOME", (*m_temp / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (*m_temp / "data").c_str(), 1);
        setenv("XDG_CONFIG_HOME", (*m_temp / "config").c_str(), 1);
        where.asRoot = false;
        where.defaultFolder = *m_temp / "home/VELM";
        where.desktopFolder = *m_temp / "home/Desktop";
        where.applicationsFolder = *m_temp / "data/applications";
        where.mimeFolder = *m_temp / "data/mime";
        where.mimeAppsList = *m_temp / "config/mimeapps.list";

        std::string error;
        const std::string database = *m_temp / "empty.db";
        EXPECT_TRUE(schema::CreateEmptyDatabase(database, "x", error)) << error;
        entries[setup::kResMainProgram] = "#!/bin/sh\necho VELM\n";
        entries[setup::kResEncryptLibrary] = "encryption library";
        entries[setup::kResDataService] = "data service";
        entries[setup::kResUpdater] = "updater";
        entries[setup::kResScanHelper] = "scan helper";
        entries[setup::kResControlModule] = "control module";
        entries[setup::kResSettingsStub] = setup::kSettingsStub;
        entries[setup::kResEmptyDatabase] = ReadAll(database);
        entries[setup::kResProgramIcon] = "png";
        entries[setup::kResStandardEdition] = MakeArchive({{"Drapnel.so", "artwork"}});
        // The byte lengths matter: "main volume" has 11 and "petitions" 9, which tests compare
        // with length(sj).
        entries[setup::kResCommonTemplates] = MakeArchive({{std::string("Tmp\\") + kMainVolume + ".tmp", "main volume"},
                                                           {std::string("Tmp\\") + kPetitions + ".tmp", "petitions"}});
    }

    // Resetting an empty pointer does nothing, so the framework may call this after a test has
    // already done so.
    void TearDown() override { m_temp.reset(); }

    std::string Folder(const std::string& name = "VELM") const { return *m_temp / name; }
    std::string SettingsPath() const { return *m_temp / "config/VELM/VELM.conf"; }

    // Writes the program with the payload and runs the steps for the request.
    setup::InstallOutcome Install(setup::InstallRequest request = {},
                                  std::function<void(setup::CInstaller&)> prepare = {}) {
        // A request without a folder installs into Folder(), so tests can pass a default request.
        if (request.folder.empty()) {
            request.folder = Folder();
        }
        std::vector<std::pair<std::string, std::string>> archive;
        for (const auto& [id, content] : entries) {
            // The entry's name is its resource id in decimal. An id erased from the map is simply
            // absent from the archive.
            archive.emplace_back(std::to_string(id), content);
        }
        const std::string program = *m_temp / "Setup";
        // The archive goes in together with kProgramBytes, while the installed Uninstall is
        // expected to hold kProgramBytes alone.
        WriteSetupProgram(program, kProgramBytes, MakeArchive(archive));
        CSetupPayload payload;
        // EXPECT is used because ASSERT needs a function that returns void.
        EXPECT_EQ(payload.Open(program), CSetupPayload::OpenResult::Opened) << payload.Error();
        setup::SetupSettings settings(settingsFile.empty() ? SettingsPath() : settingsFile, where);
        setup::CInstaller installer(payload, settings, where, ui);
        // The edition question is answered Yes unless the test queued another answer first.
        seam.QueueAnswer(ui::IDYES);
        // The installer exists here but has not run, so a test can still replace its hooks, such
        // as m_writeSettingsFile.
        if (prepare) {
            prepare(installer);
        }
        return installer.Run(request);
    }

    // Rows of AT01 of the installed database as "TID|TMC|XH|size of SJ", in TID order.
    std::vector<std::string> TemplateRows(const std::string& folder) const {
        CAdoDatabase db;
        EXPECT_TRUE(db.Connect(kDbAccessOdbc, folder + "/data/TORVANData.db", "", "Admin",
                               crypto::BuiltInSecret(crypto::Secret::DatabasePassword)))
            << db.m_strError;
        // A row reads like "id|title|1|11". Where SJ is null the length is null too and the last
        // field stays empty, as in "MARKED|title|9|".
        std::vector<std::string> rows;
        db.QueryRows("select tid, tmc, xh, length(sj) from at01 order by tid", rows);
        db.Close();
        return rows;
    }

    // A failed connection leaves this method but not the calling test, since ASSERT returns from
    // the current function.
    void Execute(const std::string& folder, const std::string& sql) const {
        CAdoDatabase db;
        ASSERT_TRUE(db.Connect(kDbAccessOdbc, folder + "/data/TORVANData.db", "", "Admin",
                               crypto::BuiltInSecret(crypto::Secret::DatabasePassword)));
        EXPECT_TRUE(db.Execute(sql)) << db.m_strError;
        db.Close();
    }

    static constexpr const char* kProgramBytes = "the installer program itself";

    std::unique_ptr<TempFolder> m_temp;
    setup::InstallLocations where;
    // The settings the installation writes, when not those of SettingsPath().
    std::string settingsFile;
    // Keyed by resource id. Erase an id to make the payload lack it, or assign other bytes to
    // change what is installed.
    std::map<int, std::string> entries;
    ui::MessageBoxSeam seam;
    RecordingUi ui;
};

} // namespace setuptest
