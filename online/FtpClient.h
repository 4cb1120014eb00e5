#pragma once
// The program's own FTP client (RFC 959) over two TcpSocket objects: log in, change directory, list
// a directory, retrieve a file into a local file, in active mode (PORT) or passive mode (PASV).
// Operations block, run on the download worker thread, and answer small codes, 0 meaning success.
//
// Beyond the protocol's plain form it refuses texts holding a line break (a command could be
// smuggled in), takes a data connection only from the server it is logged in to (an active
// connection from any other address is turned away; a passive address naming another host is
// refused), retrieves in binary (TYPE I) and lists in ASCII (TYPE A), and counts a transfer that
// broke off or was stopped as failed.

#include <cstdint>
#include <string>
#include <vector>

#include "online/TcpSocket.h"

struct FtpListEntry {
    std::string name; // at most 255 characters
    std::int32_t size = 0;
    std::int32_t day = 0;
    std::int32_t month = 0;
    std::int32_t year = 0;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    bool isDirectory = false;
};

// The limits and ports the client uses: the protocol's values by default, settings of the
// installation (and short ones in tests).
struct FtpTimings {
    int controlPort = 21;
    int retrieveWaitSeconds = 5;  // for the server's data connection of a retrieve
    int listWaitSeconds = 15;     // for the server's data connection of a listing
    int socketTimeoutMs = 30000;  // every send and receive
    // The most a retrieve takes when the listing gave no size for the file (512 MiB).
    std::int64_t maxDownloadBytes = std::int64_t{512} << 20;
};

class FtpClient {
public:
    FtpClient();
    virtual ~FtpClient();
    FtpClient(const FtpClient&) = delete;
    FtpClient& operator=(const FtpClient&) = delete;

    // 0 logged in; 1 host unknown; 2 no connection; 3 no greeting; 4 greeting not positive; 5 no
    // reply to the user name; 6 refused; 7 no reply to the password; 8 refused; 9 no reply to the
    // account; 10 refused.
    int Login(const std::string& host, const std::string& user, const std::string& password, const std::string& account);
    int Quit();
    // 0 on 2xx; 1 no reply; 2 otherwise (a name holding a line break is refused unsent).
    int ChangeDir(const std::string& directory);
    // 0 ASCII / stream / file, 1 image / block / record, 2 compressed / page. 0 on 2xx; 1 bad value;
    // 2 no reply; 3 not 2xx.
    int SetType(int type);
    int SetMode(int mode);
    int SetStructure(int structure);
    // Active: 1 no data port; 2 PORT refused; 3 RETR refused; 4 no data connection in time;
    // 5 the transfer failed. Passive: 2 PASV refused; 3 no address or RETR refused; 4 bad host;
    // 5 bad port or the transfer failed; 6 no data connection. A file that goes past
    // `expectedSize` (when above 0, else the timings' maximum) stops the transfer at once and is
    // deleted: code 5.
    int Retrieve(const std::string& remoteName, const std::string& localPath, std::int64_t expectedSize = 0);
    virtual int List();
    virtual int ListPassive();
    int GetEntryCount() const { return static_cast<int>(m_listing.size()); }
    int GetEntry(int index, FtpListEntry& entry) const;
    void ClearListing() { m_listing.clear(); }
    void SetPollCallback(TcpSocket::PollFunction poll);
    // The code of one reply (0 when no line came); its last line from the fifth character on goes
    // to `text` when given.
    int ReadReply(TcpSocket& socket, char* text, int textSize);
    virtual void ParseDosLine(FtpListEntry& entry);
    virtual void ParseUnixLine(FtpListEntry& entry);

    // ---- this system's additions ----
    void SetTimings(const FtpTimings& timings);
    const FtpTimings& GetTimings() const { return m_timings; }
    void SetPassive(bool passive) { m_bPassive = passive; }
    // The local port the next active transfer tries first.
    int GetDataPortCounter() const { return m_nDataPort; }
    void SetDataPortCounter(int port) { m_nDataPort = port; }
    // Ends every wait of this client at once, from any thread; the client is unusable afterwards.
    void Abort() { m_abort.raise(); }
    // One listing line as a listing reads it: a leading digit makes it a DOS line, else a Unix one.
    void ParseListingLine(const char* line, FtpListEntry& entry);
    // Bytes of the last retrieve that reached the local file.
    std::int32_t GetLastReceived() const { return m_nLastReceived; }

protected:
    TcpSocket m_Control;
    TcpSocket m_Data;

private:
    // Sends "VERB argument\r\n"; false, sending nothing, when the argument holds a line break.
    bool SendCommand(const char* verb, const std::string& argument);
    int SetParameter(const char* verb, const char* letters, int value, int& current);
    int OpenDataPort();
    // PASV: 0 with the host and port, else the passive code (2 to 5).
    int EnterPassive(std::string& host, int& port);
    int ReadListing();
    int FinishListing();

    int m_nDataPort = 10000;
    bool m_bPassive = false;
    int m_nType = -1;
    int m_nMode = -1;
    int m_nStructure = -1;
    char m_szLine[256] = {};
    std::vector<FtpListEntry> m_listing;
    FtpTimings m_timings;
    platform::net::AbortSignal m_abort;
    std::int32_t m_nLastReceived = 0;
};
