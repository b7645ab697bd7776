// Pictures fetched by HTTP or FTP, and their cache: a database "ImgCache.xqc" that maps an address
// path and a drawing size to a picture file in the folder "Cache".
#include "common/net/CFtpClient.h"

#include "common/crypto/BuiltInSecrets.h"
#include "common/db/CAdoDatabase.h"
#include "common/db/SqlText.h"
#include "common/draw/CFuncImage.h"
#include "common/file/CFuncFile.h"
#include "common/log/LogFile.h"
#include "common/log/ProgramDataFolders.h"
#include "common/net/HttpTransfer.h"
#include "common/net/ImageAddress.h"
#include "common/net/NewLocalFile.h"
#include "common/system/CFuncSystem.h"
#include "common/text/CFuncString.h"
#include "platform/sys/files/ReplacementFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>

namespace {

constexpr char kCacheDatabaseName[] = "ImgCache.xqc";
constexpr char kPictureFolderName[] = "Cache/";
constexpr char kCacheUser[] = "Admin";
constexpr char kCacheTableDdl[] = "CREATE TABLE YTK_IMG (ImgPath MEMO, ImgWidth LONG, ImgHeight LONG, ImgContent MEMO)";
constexpr char kLogCode[] = "3";

std::string ReplaceAll(std::string text, std::string_view from, std::string_view to) {
    for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// A size text as the statement takes it: always a plain integer.
std::string IntegerText(const std::string& text) {
    return CFuncString::IntToString(CFuncString::StringToInt(text));
}

std::string CacheRowCondition(const std::string& path, const std::string& width, const std::string& height) {
    return " where ImgPath=" + SqlQuoteText(path) + " and ImgWidth=" + IntegerText(width) +
           " and ImgHeight=" + IntegerText(height);
}

std::string DefaultLocalFile() {
    std::string folder = CFuncSystem::GetTempFolder("");
    while (folder.size() > 1 && folder.compare(folder.size() - 2, 2, "//") == 0) {
        folder.pop_back();
    }
    return NewFileNameIn(folder, ".jpg");
}

} // namespace

void CFtpClient::SetCacheOptions(bool useCache, int cacheResourceId, int drawWidth, int drawHeight) {
    m_bUseCache = useCache;
    m_nCacheResourceId = cacheResourceId;
    m_nDrawWidth = drawWidth;
    m_nDrawHeight = drawHeight;
}

void CFtpClient::SetCacheFolder(std::string folder) {
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    m_strCacheFolder = std::move(folder);
}

std::string CFtpClient::CacheDatabasePath() const {
    return (m_strCacheFolder.empty() ? ProgramCacheFolder() : m_strCacheFolder) + kCacheDatabaseName;
}

std::string CFtpClient::PictureFolder() const {
    return (m_strCacheFolder.empty() ? ProgramCacheFolder() : m_strCacheFolder) + kPictureFolderName;
}

std::string CFtpClient::NewPictureFile() const {
    return NewFileNameIn(PictureFolder(), ".jpg");
}

std::string CFtpClient::FetchImage(const std::string& address, QWidget* progressWindow, std::string localPath,
                                   bool startAfresh) {
    if (Refused()) {
        return {};
    }
    m_hProgressWnd = progressWindow;
    ImageAddress parts;
    if (!SplitImageAddress(address, parts)) {
        return {};
    }
    const bool http = parts.scheme != "ftp";
    const std::string fetchAddress = http && m_nDrawWidth > 0 && m_nDrawHeight > 0
                                         ? AddressWithDrawSize(address, m_nDrawWidth, m_nDrawHeight)
                                         : address;
    const std::string path = ReplaceAll(parts.path, "%20", " ");
    m_strHost = parts.host;
    m_nPort = parts.port;
    m_strUser = parts.user.empty() ? "anonymous" : parts.user;
    m_strPassword = parts.password.empty() ? "anonymous" : parts.password;
    if (localPath.empty()) {
        localPath = DefaultLocalFile();
    }
    const std::string width = CFuncString::IntToString(m_nDrawWidth);
    const std::string height = CFuncString::IntToString(m_nDrawHeight);
    if (m_bUseCache) {
        if (!CFuncFile::PathExists(CacheDatabasePath())) {
            WriteCacheTemplate(m_nCacheResourceId, CacheDatabasePath());
        }
        // A folder that cannot be made fails the picture's own write below, which is told.
        (void)CFuncFile::CreateFolderPath(PictureFolder());
        if (http) {
            localPath = NewPictureFile();
        }
        OpenCache();
        std::string cached = LookupCache(path, width, height);
        if (!cached.empty()) {
            return cached;
        }
    }
    if (http) {
        std::string result = DownLoadFile(fetchAddress, localPath, startAfresh);
        // The server drew the picture in the size asked for: it is its own thumbnail.
        if (m_bUseCache && !result.empty() && CFuncFile::GetFileSizeByPath(result) > kMinCachedSize) {
            StoreThumbnail(path, result, width, height, false);
        }
        return result;
    }
    const bool fetched =
        Connect(m_strHost, m_nPort) && Login(m_strUser, m_strPassword) && Download(path, localPath, startAfresh);
    if (m_bUseCache && fetched && CFuncFile::GetFileSizeByPath(localPath) > kMinCachedSize) {
        StoreThumbnail(path, localPath, width, height, true);
    }
    Disconnect();
    return fetched ? localPath : std::string();
}

std::string CFtpClient::DownLoadFile(const std::string& address, const std::string& localPath, bool startAfresh) {
    if (Refused() || localPath.empty()) {
        return {};
    }
    // An existing file is the answer; a folder or anything else of that name is no picture file.
    struct stat existing {};
    if (::stat(localPath.c_str(), &existing) == 0) {
        if (!S_ISREG(existing.st_mode)) {
            return {};
        }
        if (!startAfresh) {
            return localPath;
        }
    }
    ImageAddress parts;
    if (!SplitImageAddress(address, parts) || parts.scheme == "ftp") {
        return {};
    }
    // The body goes into a new file beside the target and replaces it only when whole: a failed fetch
    // leaves the old file, or none. A copy of what the server keeps: no wait for the disk, and the user's
    // alone as every fetched file.
    sys::ReplacementFile file(localPath);
    file.SetDurability(sys::Durability::NoWait);
    file.SetMode(S_IRUSR | S_IWUSR);
    if (!file.Open() || !HttpGetToFile(address, file.Descriptor(), m_limits) || !file.Commit()) {
        return {};
    }
    return localPath;
}

bool CFtpClient::OpenCache() {
    if (!m_pCacheDb) {
        m_pCacheDb = std::make_unique<CAdoDatabase>();
    }
    if (m_pCacheDb->Connect(kDbAccessOdbc, CacheDatabasePath(), "", kCacheUser,
                            crypto::BuiltInSecret(crypto::Secret::CachePassword))) {
        return true;
    }
    WriteLogFile("Connect failed:" + m_pCacheDb->m_strError, false, kLogCode);
    return false;
}

std::string CFtpClient::LookupCache(const std::string& path, const std::string& width, const std::string& height) {
    if (!m_pCacheDb || !m_pCacheDb->IsOpen()) {
        return {};
    }
    const std::string condition = CacheRowCondition(path, width, height);
    std::vector<std::string> row;
    m_pCacheDb->QueryFirstRow("select ImgContent from YTK_IMG" + condition, row);
    if (row.empty() || row[0].empty()) {
        return {};
    }
    // A picture removed since it was cached is fetched anew.
    if (!CFuncFile::PathExists(row[0])) {
        // Only the cache: a row left behind is found missing again next time.
        (void)m_pCacheDb->Execute("delete from YTK_IMG" + condition);
        return {};
    }
    return row[0];
}

void CFtpClient::StoreThumbnail(const std::string& path, const std::string& pictureFile, const std::string& width,
                                const std::string& height, bool makeThumbnail) {
    if (!m_pCacheDb || !m_pCacheDb->IsOpen()) {
        return;
    }
    std::string cachedFile = pictureFile;
    if (makeThumbnail) {
        // A folder that cannot be made fails the thumbnail below, which is logged.
        (void)CFuncFile::CreateFolderPath(PictureFolder());
        cachedFile = NewPictureFile();
        if (CFuncImage::MakeThumbnailImage(pictureFile.c_str(), cachedFile.c_str(), CFuncString::StringToInt(width),
                                           CFuncString::StringToInt(height), m_thumbnailOptions) != 1) {
            WriteLogFile("生成缩略图失败", false, kLogCode);
        }
    }
    // Only the cache: a picture it cannot remember is fetched again next time.
    (void)m_pCacheDb->Execute("insert into YTK_IMG (ImgPath,ImgWidth,ImgHeight,ImgContent) values (" +
                              SqlQuoteText(path) + "," + IntegerText(width) + "," + IntegerText(height) + "," +
                              SqlQuoteText(cachedFile) + ")");
}

void CFtpClient::WriteCacheTemplate(int resourceId, const std::string& file) {
    if (resourceId == 0) {
        return; // a program that carries no cache template
    }
    const std::string folder = CFuncFile::GetFolderOfPath(file, true);
    if (!folder.empty()) {
        // A folder that cannot be made fails the database file below, and the cache is then not used.
        (void)CFuncFile::CreateFolderPath(folder);
    }
    // Made under a new name and moved into place whole, never over a file that appeared meanwhile.
    const std::string building = NewFileNameIn(folder, ".tmp");
    if (!CAdoDatabase::CreateAccessFile(building)) {
        return;
    }
    bool made = false;
    {
        CAdoDatabase database;
        made = database.Connect(kDbAccessOdbc, building, "", kCacheUser,
                                crypto::BuiltInSecret(crypto::Secret::CachePassword)) &&
               database.Execute(kCacheTableDdl);
        database.Close();
    }
    if (!made || ::renameat2(AT_FDCWD, building.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) != 0) {
        ::unlink(building.c_str());
    }
}

void CFtpClient::CloseCache() {
    if (m_pCacheDb) {
        m_pCacheDb->Close();
        m_pCacheDb.reset();
    }
}
