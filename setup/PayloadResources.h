/*
 * Constants only: numbers that identify payload entries, and the relative file and folder names
 * used in an installation.
 */
#pragma once

// The payload's entries by resource number, and the names they are installed under.
namespace setup {

// The numbers have gaps, so they serve as identifiers and not as indexes or a range to loop over.
inline constexpr int kResProgramIcon = 128;
inline constexpr int kResEncryptLibrary = 143;
inline constexpr int kResSettingsStub = 151;
inline constexpr int kResScanHelper = 153;
inline constexpr int kResDataService = 169;
inline constexpr int kResMainProgram = 171;
inline constexpr int kResEmptyDatabase = 172;
inline constexpr int kResControlModule = 173;
inline constexpr int kResUpdater = 174;
inline constexpr int kResStandardEdition = 188;
inline constexpr int kResCommonTemplates = 202;

inline constexpr const char* kMainProgramFile = "VELM";
// ServiceUnitText spells this name out in its ExecStart line; a change here has to be made there
// too, or the unit starts a file that does not exist.
inline constexpr const char* kDataServiceFile = "VELMServer";
inline constexpr const char* kUpdaterFile = "Nivark";
inline constexpr const char* kScanHelperFile = "velm-scan";
inline constexpr const char* kEncryptLibraryFile = "libBrelCrypt.so";
inline constexpr const char* kIconFile = "VELM.png";
inline constexpr const char* kArchiveFile = "Drapnel.pakra";
inline constexpr const char* kUninstallerFile = "Uninstall";
inline constexpr const char* kDataFolder = "data";
// "Tmp" is a different folder from "Temp" and "Templates" below.
inline constexpr const char* kTemplateFolder = "Tmp";
inline constexpr const char* kComponentFolder = "Component";
// Folders the main program writes into beside its data.
inline constexpr const char* kTempFolder = "Temp";
inline constexpr const char* kTemplatesFolder = "Templates";

} // namespace setup
