#pragma once

#include "common/image/JpegOptions.h"
#include "common/net/FtpReplyReader.h"
#include "common/net/NetLimits.h"
#include "common/net/TcpStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

class CAdoDatabase;
class QWidget;

// A small FTP client: one control connection, passive data connections to the same host, binary
// transfers, upload, download with resume, and a few file and folder commands. It also fetches
// pictures by HTTP or FTP into local files and keeps small copies of fetched pictures in a cache
// (FetchImage, CFtpClientImage.cpp).
//
// Every operation runs on the caller's thread and answers success as a boolean. Waits keep the
// caller's events flowing (see TcpStream); an operation called from such an event while another one
// waits is refused. Names travel in GBK; an argument holding CR, LF or NUL is refused before anything
// is sent, so that no text can smuggle a second command onto the connection. The address of a passive
// reply is ignored: data connections go to the host of the control connection.
class CFtpClient {
public:
    // Posted to the progress window during a download: wParam the percentage received, lParam 0.
    static constexpr unsigned kProgressMessage = 0x0400 + 104;
    static constexpr int kDefaultPort = 21;
    // A downloaded picture enters the cache only when it is larger than this.
    static constexpr std::uint64_t kMinCachedSize = 3000;

    CFtpClient();
    virtual ~CFtpClient();
    CFtpClient(const CFtpClient&) = delete;
    CFtpClient& operator=(const CFtpClient&) = delete;

    bool Connect(const std::string& host, int port);
    bool Disconnect();
    bool Login(const std::string& user, const std::string& password);
    bool SendCommand(std::string_view command, std::string_view argument);
    // Reads one whole reply; true when its code is the expected one. The text behind the code of the
    // reply's first line goes to replyText when given.
    bool ReadReply(std::string_view expectedCode, std::string* replyText);
    // The data port of a passive-mode reply text ("... (h1,h2,h3,h4,p1,p2)"); 0 when it has none.
    static int ParsePasvPort(std::string_view replyText);
    // The folder between the first two double quotes of a PWD reply text; empty when there is none.
    static std::string DirectoryOfReply(std::string_view replyText);

    bool GetCurrentDir(std::string& directory);
    bool ChangeDir(const std::string& directory);
    bool MakeDir(const std::string& directory);
    bool RemoveDir(const std::string& directory);
    bool DeleteRemoteFile(const std::string& name);
    bool Rename(const std::string& oldName, const std::string& newName);
    // The size in bytes; 0 on any failure.
    std::int64_t GetRemoteSize(const std::string& name);
    bool SupportsResume();

    // Stores the local file under its own name in the server's current folder. Only a regular file that
    // can be read whole is sent; a transfer broken off is removed from the server again.
    bool Upload(const std::string& localPath);
    // Fetches the remote file into "<local path>.part" and puts it in the local file's place when whole;
    // a failed download leaves the local file as it was and the part for the next one. Unless
    // startAfresh, the part is resumed from its length (a local file shorter than the remote one is such
    // a part: it is copied into one and resumed), and a local file of the full length is the answer
    // without a transfer.
    bool Download(const std::string& remoteName, const std::string& localPath, bool startAfresh);
    // The data phase of a download into the open file, at its current position.
    bool ReceiveData(int localFile, int dataPort, std::int64_t expectedSize, std::int64_t startPosition);
    // Shows the listing of the folder in a message box.
    void List(const std::string& directory);
    // The text after the last "/" or "\" of a path; the whole path when it has none.
    static std::string FileNameOf(std::string_view path);

    // Pictures and their cache (CFtpClientImage.cpp).
    void SetCacheOptions(bool useCache, int cacheResourceId, int drawWidth, int drawHeight);
    // The path of the fetched (or cached) picture file, or "" on failure. An empty local path lets the
    // client choose one. startAfresh fetches even when the file exists (HTTP) or does not resume (FTP).
    std::string FetchImage(const std::string& address, QWidget* progressWindow, std::string localPath,
                           bool startAfresh);
    // One HTTP GET into the file; the local path, or "" on failure. Without startAfresh an existing
    // file is the answer at once; a folder or anything else but a file of that name is refused.
    std::string DownLoadFile(const std::string& address, const std::string& localPath, bool startAfresh);
    std::string LookupCache(const std::string& path, const std::string& width, const std::string& height);
    void StoreThumbnail(const std::string& path, const std::string& pictureFile, const std::string& width,
                        const std::string& height, bool makeThumbnail);
    // Writes the empty cache database; the resource id 0 stands for a program without one.
    void WriteCacheTemplate(int resourceId, const std::string& file);
    void CloseCache();

    // The folder that holds the cache database "ImgCache.xqc" and the picture folder "Cache": the
    // program's cache folder (see common/log/ProgramDataFolders.h) unless set.
    void SetCacheFolder(std::string folder);
    std::string CacheDatabasePath() const;
    std::string PictureFolder() const;
    void SetLimits(const NetLimits& limits) { m_limits = limits; }
    const NetLimits& Limits() const { return m_limits; }
    bool IsConnected() const { return m_bConnected; }

private:
    bool ReadOneReply(FtpReply& reply);
    bool ReadReplyOf(std::initializer_list<std::string_view> codes);
    bool Exchange(std::string_view command, std::string_view argument, std::string_view expectedCode,
                  std::string* replyText = nullptr);
    // PASV: the data port, 0 on failure.
    int EnterPassiveMode();
    bool OpenDataConnection(TcpStream& data, int port);
    bool ReceiveAll(TcpStream& data, std::string& text, std::size_t limit);
    bool OpenCache();
    std::string NewPictureFile() const;
    void PostProgress(int percent) const;
    bool Refused() const { return m_bWaiting; }

    std::string m_strHost;
    int m_nPort = kDefaultPort;
    std::unique_ptr<TcpStream> m_pControl;
    std::string m_strUser;
    std::string m_strPassword;
    bool m_bConnected = false;
    bool m_bUseCache = false;
    int m_nCacheResourceId = 0;
    int m_nDrawWidth = 0;
    int m_nDrawHeight = 0;
    QWidget* m_hProgressWnd = nullptr;
    std::unique_ptr<CAdoDatabase> m_pCacheDb;
    // The cached thumbnails are written with the default JPEG options.
    JpegOptions m_thumbnailOptions;

    FtpReplyReader m_replies;
    NetLimits m_limits;
    std::string m_strCacheFolder;
    bool m_bWaiting = false;
    bool m_bTransferOpened = false;
};

// The path of an "ftp://" address from the given "/"-separated part on, lower-cased: part 0 keeps
// the server name, part 1 gives the path on the server.
std::string FtpUrlPath(std::string_view url, int firstPart);
