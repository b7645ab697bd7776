#pragma once

// Names of the program's settings: the section and the values the application object reads and writes.
namespace shell {

inline constexpr const char* kSettings = "Settings";
// The section whose values, when present, replace the built-in keys and passwords.
inline constexpr const char* kSecrets = "Secrets";

inline constexpr const char* kBJ1Save = "m_iBJ1Save";
inline constexpr const char* kBJ2Save = "m_iBJ2Save";
inline constexpr const char* kBJ3Save = "m_iBJ3Save";
inline constexpr const char* kLeftMargin = "m_tagPageInfo.iLeftMargin2";
inline constexpr const char* kRightMargin = "m_tagPageInfo.iRightMargin2";
inline constexpr const char* kTopMargin = "m_tagPageInfo.iTopMargin2";
inline constexpr const char* kBottomMargin = "m_tagPageInfo.iBottomMargin2";
inline constexpr const char* kServerName = "m_strServerName";
inline constexpr const char* kDBUserName = "m_strDBUserName";
inline constexpr const char* kDBPassword = "m_strDBPassword";
inline constexpr const char* kWarningKinds = "m_tagYJCS.YJCS";
inline constexpr const char* kSamePostYears = "m_tagYJCS.iGZLX";
inline constexpr const char* kPetitionCount = "m_tagYJCS.iQBCS";
inline constexpr const char* kArchivePageBits = "m_tagXTSZ.iJMXS";
inline constexpr const char* kSocketIP = "m_strSocketIP";
inline constexpr const char* kSocketPort = "m_iSocketPort";
inline constexpr const char* kUserName = "m_strUserName";

// The data service a new installation looks for until the user names one.
inline constexpr const char* kDefaultServiceAddress = "127.0.0.1";
inline constexpr int kDefaultServicePort = 8001;

// VELM.ini in the program folder, written by the installer.
inline constexpr const char* kDeploymentFile = "VELM.ini";
inline constexpr const char* kAppType = "AppType";
inline constexpr const char* kDbType = "DbType";
inline constexpr const char* kDbAccessType = "DbAccessType";
inline constexpr const char* kAppUser = "AppUser";

} // namespace shell
