/*
 * Tests the ZELKSOFT control module from outside, through its entry points, its registry entries
 * and a host that shows its widgets. Each test loads the module anew and points XDG_CONFIG_HOME at
 * a folder of its own, so registrations do not leak from one test to the next. Tests that create a
 * control register the module first, because the host finds it through the class store. Those that
 * show widgets also need the Qt application.
 */
#include "activex/ZelkSoftAbi.h"
#include "activex/host/ActiveXHost.h"
#include "activex/host/ControlModule.h"
#include "activex/registry/ClassesStore.h"
#include "activex/registry/Guid.h"
#include "common/file/CFuncFile.h"
#include "tests/ScreenTestSupport.h"

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTabWidget>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>

namespace fs = std::filesystem;

namespace {

constexpr const char* kProgId = "ZELKSOFT.CLIENT";
constexpr const char* kControl = "{E9803379-7CF8-4004-A704-E8D25C61138A}";
constexpr const char* kPage = "{565820FC-B285-4BBD-A7AC-9EB7219A3EDB}";
constexpr const char* kLibrary = "{356B6467-F0F4-4663-BCE3-57A41B8FD56E}";

// Makes the application once, for the first test that needs widgets. QApplication keeps references
// to argc and argv, so both are static, and the object is left alive for the rest of the process.
void EnsureApplication() {
    if (QCoreApplication::instance() == nullptr) {
        static int argc = 1;
        static char name[] = "test_activex";
        static char* argv[] = {name, nullptr};
        new QApplication(argc, argv);
    }
}

// The module loaded from the build, with the test's own registry of classes.
class ZelkSoft : public testing::Test {
protected:
    void SetUp() override {
        // Process id and test name together keep parallel runs and different tests apart.
        m_config = fs::temp_directory_path() / ("velm_activex_" + std::to_string(getpid()) + "_" +
                                                testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left behind.
        fs::remove_all(m_config);
        fs::create_directories(m_config);
        // Set before the module is loaded and before a store is opened, so that both work on the
        // test's folder.
        setenv("XDG_CONFIG_HOME", m_config.c_str(), 1);
        // The loader refuses relative paths, and the registry test compares this same text with
        // InprocServer32.
        m_path = fs::absolute(VELM_ZELKSOFT).string();
        std::string error;
        m_module = activex::ControlModule::Load(m_path, error);
        ASSERT_NE(m_module, nullptr) << error;
    }
    void TearDown() override {
        m_module.reset();
        fs::remove_all(m_config);
    }

    // Opens the store afresh for each caller, so a test reads what the module has written to disk
    // up to then.
    std::unique_ptr<activex::ClassesStore> Store() const {
        return std::make_unique<activex::ClassesStore>(activex::ClassesStore::DefaultPath());
    }

    fs::path m_config;
    std::string m_path;
    std::unique_ptr<activex::ControlModule> m_module;
};

// Dereferences the parsed result without a check, so it is for well-formed literals only.
ZelkGuid Guid(const char* text) {
    return *activex::ParseGuid(text);
}

} // namespace

TEST_F(ZelkSoft, RegistersItselfTwiceWithEveryKey) {
    EXPECT_TRUE(CFuncFile::RegisterComServer(m_path));
    // The second registration meets the keys of the first and must succeed over them.
    EXPECT_TRUE(CFuncFile::RegisterComServer(m_path));
    const auto store = Store();
    EXPECT_EQ(store->FilePath(), (m_config / "VELM" / "Classes.conf").string());
    EXPECT_EQ(store->Value(std::string(kProgId) + "\\CLSID"), kControl);
    const std::string control = std::string("CLSID\\") + kControl;
    EXPECT_EQ(store->Value(control), "CLIENT Control");
    // The host loads the module from this value, so it has to be the absolute path.
    EXPECT_EQ(store->Value(control + "\\InprocServer32"), m_path);
    EXPECT_EQ(store->Value(control + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(store->Value(control + "\\MiscStatus\\1"), "131217");
    EXPECT_EQ(store->Value(control + "\\TypeLib"), kLibrary);
    EXPECT_TRUE(store->HasKey(control + "\\Implemented Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}"));
    EXPECT_TRUE(store->HasKey(control + "\\Implemented Categories\\{7DD95802-9882-11CF-9FA9-00AA006C42C4}"));
    // Here "409" is the name of a value under the key, not a further subkey.
    EXPECT_EQ(store->Value("Component Categories\\{7DD95801-9882-11CF-9FA9-00AA006C42C4}", "409"),
              "Controls safely scriptable!");
    EXPECT_EQ(store->Value(std::string("CLSID\\") + kPage), "CLIENT Property Page");
    EXPECT_EQ(store->Value("ZELKSOFT.CLIENTPropPage.1\\CLSID"), kPage);
    EXPECT_EQ(store->Value(std::string("TypeLib\\") + kLibrary + "\\1.0"), "VOZAVIVE ActiveX Control module");
    EXPECT_EQ(store->Value("Interface\\{D081D483-D652-4DDA-A0AC-8FF453D5B557}"), "_DCLIENT");
    EXPECT_EQ(store->Value("Interface\\{7FBAF16A-386C-4CFC-B1A3-51F85086B246}"), "_DCLIENTEvents");
}

TEST_F(ZelkSoft, UnregisteringRemovesItsKeysAndAgainFailsOnTheTypeLibrary) {
    ASSERT_EQ(m_module->RegisterServer(), ZELK_S_OK);
    EXPECT_EQ(m_module->UnregisterServer(), ZELK_S_OK);
    // Only the shared category descriptions remain, as the component categories keep them.
    for (const std::string& key : Store()->Keys()) {
        // rfind with position 0 can match only at the start, which makes this a prefix test: 0
        // means the key lies under the categories, anything else fails and prints the key.
        EXPECT_EQ(key.rfind("Component Categories\\", 0), 0u) << key;
    }
    // The type library's entry is already gone, and the module reports that as an error instead of
    // passing over it.
    EXPECT_EQ(m_module->UnregisterServer(), ZELK_SELFREG_E_TYPELIB);
}

TEST_F(ZelkSoft, ARegistryThatCannotBeWrittenFailsOnTheTypeLibrary) {
    // A regular file where the settings folder belongs.
    fs::create_directories(m_config);
    // With a plain file named VELM in the way, the folder for Classes.conf cannot be made, so
    // registration has nowhere to write. This also works when the tests run as root, whom file
    // permissions would not stop.
    std::FILE* file = std::fopen((m_config / "VELM").c_str(), "w");
    std::fclose(file);
    EXPECT_EQ(m_module->RegisterServer(), ZELK_SELFREG_E_TYPELIB);
}

TEST_F(ZelkSoft, ServesItsTwoClassesOnly) {
    ZelkClassFactory* factory = nullptr;
    EXPECT_EQ(m_module->GetClassObject(Guid("{00000000-1111-2222-3333-444444444444}"), &factory),
              ZELK_CLASS_E_CLASSNOTAVAILABLE);
    // A refused class must leave the pointer null, so a caller cannot take it for a factory.
    EXPECT_EQ(factory, nullptr);
    ASSERT_EQ(m_module->GetClassObject(Guid(kPage), &factory), ZELK_S_OK);
    uint32_t count = 0;
    // A null array asks for the number of pages alone; the property page class itself has none.
    EXPECT_EQ(factory->GetPropertyPages(factory, nullptr, &count), ZELK_S_OK);
    EXPECT_EQ(count, 0u);
    void* object = nullptr;
    const ZelkGuid other = Guid("{00000000-1111-2222-3333-444444444444}");
    EXPECT_EQ(factory->CreateInstance(factory, nullptr, &other, &object), ZELK_E_NOINTERFACE);
    // The factory is given back before the question below, so that the module has no object left
    // in use.
    factory->Release(factory);
    EXPECT_EQ(m_module->CanUnloadNow(), ZELK_S_OK);
}

TEST_F(ZelkSoft, StaysLoadedWhileAControlLives) {
    EnsureApplication();
    ASSERT_EQ(m_module->RegisterServer(), ZELK_S_OK);
    const auto store = Store();
    activex::ActiveXHost host(*store);
    std::string error;
    QWidget* control = host.CreateControl(kProgId, nullptr, error);
    ASSERT_NE(control, nullptr) << error;
    // The living control alone must keep the module in memory, since its code is still needed.
    EXPECT_EQ(m_module->CanUnloadNow(), ZELK_S_FALSE);
    ZelkClassFactory* factory = nullptr;
    ASSERT_EQ(m_module->GetClassObject(Guid(kControl), &factory), ZELK_S_OK);
    factory->LockServer(factory, 1);
    factory->Release(factory);
    delete control;
    EXPECT_EQ(m_module->CanUnloadNow(), ZELK_S_FALSE) << "locked";
    factory->LockServer(factory, 0);
    EXPECT_EQ(m_module->CanUnloadNow(), ZELK_S_OK);
}

TEST_F(ZelkSoft, ExportsOnlyItsFourEntryPoints) {
    // Lists only the dynamic symbols the module defines, not those it imports. Errors of nm join
    // the output, so they show up among the names when the comparison fails.
    const std::string command = "nm -D --defined-only '" + m_path + "' 2>&1";
    std::FILE* pipe = popen(command.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::vector<std::string> names;
    char line[512];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string text(line);
        // Cuts the line end; a blank line becomes empty, because npos + 1 is 0.
        text.erase(text.find_last_not_of("\r\n") + 1);
        // The name follows the last space: "0000000000001139 T DllCanUnloadNow" yields
        // "DllCanUnloadNow".
        names.push_back(text.substr(text.rfind(' ') + 1));
    }
    EXPECT_EQ(pclose(pipe), 0);
    // The expected list is in alphabetical order, so the result does not depend on the order nm
    // prints.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                               "DllUnregisterServer"}));
}

TEST_F(ZelkSoft, AHostShowsTheControlAndItsPage) {
    EnsureApplication();
    ASSERT_EQ(m_module->RegisterServer(), ZELK_S_OK);
    const auto store = Store();
    activex::ActiveXHost host(*store);
    std::string error;
    std::unique_ptr<QWidget> control(host.CreateControl(kProgId, nullptr, error));
    ASSERT_NE(control, nullptr) << error;
    control->resize(200, 120);
    control->show();
    const QImage image = control->grab().toImage();
    const QRgb white = qRgb(255, 255, 255);
    // At 200 by 120 the last pixels are 199 and 119. The four corners lie outside the ellipse and
    // the fifth point is its centre, so background and filling are both checked for white.
    for (const QPoint corner : {QPoint(0, 0), QPoint(199, 0), QPoint(0, 119), QPoint(199, 119), QPoint(100, 60)}) {
        // Forces the alpha bits on, so that an image format without alpha compares equal to qRgb.
        EXPECT_EQ(image.pixel(corner) | 0xFF000000u, white) << corner.x() << "," << corner.y();
    }
    // The ellipse touches each edge at its midpoint.
    for (const QPoint middle : {QPoint(100, 0), QPoint(0, 60), QPoint(100, 119), QPoint(199, 60)}) {
        // A grey value below 128 accepts an outline softened by antialiasing, which an exact black
        // would not.
        EXPECT_LT(qGray(image.pixel(middle)), 128) << middle.x() << "," << middle.y();
    }
    SaveImage(image, "activex/control");

    std::unique_ptr<QWidget> sheet(host.CreatePropertySheet(kProgId, nullptr, error));
    ASSERT_NE(sheet, nullptr) << error;
    sheet->show();
    // The host returns a plain QWidget; the cast checks that the sheet really is a tab widget
    // before its tabs are counted.
    auto* tabs = dynamic_cast<QTabWidget*>(sheet.get());
    ASSERT_NE(tabs, nullptr);
    ASSERT_EQ(tabs->count(), 1);
    EXPECT_EQ(tabs->tabText(0), QStringLiteral("General"));
    const auto labels = tabs->widget(0)->findChildren<QLabel*>();
    ASSERT_FALSE(labels.isEmpty());
    EXPECT_TRUE(labels.front()->text().startsWith(QStringLiteral("TODO: Place controls")));
    SaveImage(sheet->grab().toImage(), "activex/property-page");
}

TEST_F(ZelkSoft, TheHostLoadsModulesOnlyByAbsolutePath) {
    std::string error;
    EXPECT_EQ(activex::ControlModule::Load("ZELKSoft.so", error), nullptr);
    EXPECT_NE(error.find("绝对路径"), std::string::npos);
    // A store with its own file, filled by hand, since the module would register an absolute path
    // and never the relative one needed here.
    activex::ClassesStore store(m_config / "relative.conf");
    store.SetValue(std::string(kProgId) + "\\CLSID", "", kControl);
    store.SetValue(std::string("CLSID\\") + kControl + "\\InprocServer32", "", "ZELKSoft.so");
    activex::ActiveXHost host(store);
    // The class is found this time, but its relative module path must be refused just as in the
    // direct load above.
    EXPECT_EQ(host.CreateControl(kProgId, nullptr, error), nullptr);
    EXPECT_EQ(host.CreateControl("NOT.REGISTERED", nullptr, error), nullptr);
    // This looks at the message of the last call, for the unknown name; it differs from the one
    // for a relative path, so the two causes can be told apart.
    EXPECT_NE(error.find("没有注册"), std::string::npos);
}
