/*
 * Talks FTP to one server over two sockets: commands and replies travel on the control connection,
 * while files and listings arrive on a data connection opened afresh for each transfer. Login
 * comes first, since it opens the control connection and records the peer address that both kinds
 * of data connection are checked against. Retrieve and List then agree a data connection, either
 * by listening (PORT) or by connecting out (PASV), read it to its end and collect the server's
 * final reply. Replies carry no link to their command, so each must be read in turn. Most methods
 * return 0 on success and a small number naming the step that failed.
 */
#include "online/FtpClient.h"

#include "platform/core/Clock.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <netinet/in.h>
#include <strings.h>
#include <sys/socket.h>

namespace {

bool inRange(int code, int low, int high) { return code >= low && code <= high; }

// The length 3 is passed explicitly so that the zero byte is searched for too. A CR LF inside an
// argument would end the command early and send the rest as a second command.
bool holdsLineBreak(const std::string& text) { return text.find_first_of(std::string("\r\n\0", 3)) != std::string::npos; }

// Text without a leading digit gives 0. The bound is tested before each multiplication, so the
// largest result is 1000000009, which still fits an int.
int leadingNumber(const std::string& text) {
    int value = 0;
    for (char c : text) {
        if (c < '0' || c > '9' || value > 100000000) break;
        value = value * 10 + (c - '0');
    }
    return value;
}

// The parts of `text` between `separator`s.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        const auto end = text.find(separator, start);
        parts.push_back(text.substr(start, end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// A field that GetField cannot deliver becomes an empty string, which leadingNumber then reads as
// 0.
std::string field(const char* line, int index) {
    char out[256];
    return TcpSocket::GetField(line, " ", index, out, sizeof out) == 0 ? std::string(out) : std::string();
}

} // namespace

// The first data port falls between 10000 and 29999, depending on the tick count, so successive
// runs tend not to start on the same port. Both sockets watch the one abort flag, so setting it
// concerns whichever is in use.
FtpClient::FtpClient() {
    m_nDataPort = 10000 + static_cast<int>(platform::tickCount64() % 20000);
    m_Control.SetAbortSignal(&m_abort);
    m_Data.SetAbortSignal(&m_abort);
    SetTimings(m_timings);
}

FtpClient::~FtpClient() {
    ClearListing();
    Quit();
}

void FtpClient::SetTimings(const FtpTimings& timings) {
    m_timings = timings;
    for (TcpSocket* socket : {&m_Control, &m_Data}) {
        socket->SetReceiveTimeout(timings.socketTimeoutMs);
        socket->SetSendTimeout(timings.socketTimeoutMs);
    }
}

void FtpClient::SetPollCallback(TcpSocket::PollFunction poll) {
    // The control socket must get its copy before the callback is moved into the data socket.
    m_Control.SetPollCallback(poll);
    m_Data.SetPollCallback(std::move(poll));
}

// False means either a refused argument, with nothing sent, or an incomplete send. An empty
// argument leaves the bare verb, as in "PASV", except for ACCT, which keeps its trailing space.
bool FtpClient::SendCommand(const char* verb, const std::string& argument) {
    if (holdsLineBreak(argument)) return false;
    const std::string line = std::string(verb) + (argument.empty() && std::strcmp(verb, "ACCT") != 0 ? "" : " " + argument) + "\r\n";
    return m_Control.Send(line) == static_cast<int>(line.size());
}

// Returns the three-digit code, or 0 when no line arrives, in which case the text buffer is left
// untouched. A reply opening with "230-" runs on until a line starting "230 ", and the text is
// taken from that last line. If the connection ends midway, the code of the first line still
// counts.
int FtpClient::ReadReply(TcpSocket& socket, char* text, int textSize) {
    char line[256];
    if (socket.ReceiveLine(line, sizeof line, 0) <= 0) return 0;
    TcpSocket::TrimLineEnd(line);
    const std::string first(line, strnlen(line, 3));
    const int code = leadingNumber(first);
    std::string last = line;
    // A reply shorter than four characters has no continuation mark and no text.
    if (last.size() > 3 && last[3] == '-') {
        const std::string end = first + " ";
        for (;;) {
            if (socket.ReceiveLine(line, sizeof line, 0) <= 0) break;
            TcpSocket::TrimLineEnd(line);
            last = line;
            if (last.compare(0, end.size(), end) == 0) break;
        }
    }
    if (text && textSize > 0) {
        const std::string rest = last.size() > 4 ? last.substr(4) : std::string();
        const std::size_t length = std::min(rest.size(), static_cast<std::size_t>(textSize - 1));
        std::memcpy(text, rest.data(), length);
        text[length] = '\0';
    }
    return code;
}

// Returns 1 for a failed lookup and 2 for a failed connection. After that, odd numbers mean no
// reply came and even ones that the server refused or the command could not be sent: 3 and 4 for
// the greeting, 5 and 6 for USER, 7 and 8 for PASS, 9 and 10 for ACCT. A 3xx reply asks for the
// next step, so 331 after USER leads to PASS, while 230 skips straight to the transfer settings.
int FtpClient::Login(const std::string& host, const std::string& user, const std::string& password, const std::string& account) {
    Quit();
    std::string address = host;
    if (!TcpSocket::IsDottedAddress(host)) {
        if (holdsLineBreak(host) || TcpSocket::LookupHost(host, m_szLine, sizeof m_szLine) != 0) return 1;
        address = m_szLine;
    }
    if (m_Control.Connect(m_timings.controlPort, address, AF_INET, SOCK_STREAM) != 0) return 2;
    // Data connections are taken from the server's address only.
    m_Data.SetExpectedPeer(m_Control.GetPeerAddress());
    // -1 marks a setting as not yet agreed in this session. The results of the three calls at the
    // end are ignored, so a refused type stays -1 and is asked for again before a transfer.
    m_nType = m_nMode = m_nStructure = -1;

    int code = ReadReply(m_Control, nullptr, 0);
    if (code == 0) return 3;
    if (!inRange(code, 200, 399)) return 4;
    code = SendCommand("USER", user) ? ReadReply(m_Control, nullptr, 0) : -1;
    if (code == 0) return 5;
    if (!inRange(code, 200, 399)) return 6;
    if (inRange(code, 300, 399)) {
        code = SendCommand("PASS", password) ? ReadReply(m_Control, nullptr, 0) : -1;
        if (code == 0) return 7;
        if (!inRange(code, 200, 399)) return 8;
        if (inRange(code, 300, 399)) {
            code = SendCommand("ACCT", account) ? ReadReply(m_Control, nullptr, 0) : -1;
            if (code == 0) return 9;
            if (!inRange(code, 200, 399)) return 10;
        }
    }
    SetType(0);
    SetMode(0);
    SetStructure(0);
    return 0;
}

int FtpClient::Quit() {
    if (m_Control.HasConnection()) m_Control.Send("Quit\r\n");
    m_Control.Close();
    m_Data.Close();
    return 0;
}

int FtpClient::ChangeDir(const std::string& directory) {
    if (!SendCommand("CWD", directory)) return 2;
    const int code = ReadReply(m_Control, nullptr, 0);
    if (code == 0) return 1;
    return inRange(code, 200, 299) ? 0 : 2;
}

// The value indexes the letters, so type 1 in "AI" sends "TYPE I". Type 2 lands on the string's
// terminating zero and is turned down with 1. The stored setting changes only after a 2xx reply,
// so it reflects what the server accepted.
int FtpClient::SetParameter(const char* verb, const char* letters, int value, int& current) {
    if (value < 0 || value > 2 || letters[value] == '\0') return 1;
    if (!SendCommand(verb, std::string(1, letters[value]))) return 2;
    const int code = ReadReply(m_Control, nullptr, 0);
    if (code == 0) return 2;
    if (!inRange(code, 200, 299)) return 3;
    current = value;
    return 0;
}

int FtpClient::SetType(int type) { return SetParameter("TYPE", "AI", type, m_nType); }
int FtpClient::SetMode(int mode) { return SetParameter("MODE", "SBC", mode, m_nMode); }
int FtpClient::SetStructure(int structure) { return SetParameter("STRU", "FRP", structure, m_nStructure); }

// The listener must be open before PORT is sent, because the server may connect as soon as it
// knows the port. Returns 1 after 128 ports in a row could not be listened on, and 2 for any other
// failure.
int FtpClient::OpenDataPort() {
    // The listener takes the address PORT names, the control connection's own, and no other.
    char local[32];
    const auto address = m_Control.GetLocalAddress(local, sizeof local, true) == 0
                             ? platform::net::parseDottedAddress(local)
                             : std::nullopt;
    if (!address) return 2;
    int tries = 0;
    while (m_Data.ListenOn(m_nDataPort, 1, AF_INET, *address) != 0) {
        ++m_nDataPort;
        if (++tries >= 128) return 1;
    }
    std::replace(local, local + std::strlen(local), '.', ',');
    const int port = m_nDataPort;
    const std::string argument = std::string(local) + "," + std::to_string((port >> 8) & 0xFF) + "," + std::to_string(port & 0xFF);
    const bool sent = SendCommand("PORT", argument);
    // Moves on even when PORT fails, so the next transfer does not begin with the port just used.
    ++m_nDataPort;
    if (m_nDataPort > 32000 || m_nDataPort < 0) m_nDataPort = 10000;
    const int code = sent ? ReadReply(m_Control, nullptr, 0) : 0;
    if (!inRange(code, 200, 299)) {
        m_Data.Close();
        return 2;
    }
    return 0;
}

int FtpClient::EnterPassive(std::string& host, int& port) {
    char text[100];
    if (!SendCommand("PASV", "")) return 2;
    const int code = ReadReply(m_Control, text, sizeof text);
    if (!inRange(code, 200, 299)) return 2;
    const char* open = std::strchr(text, '(');
    if (!open) return 3;
    int h1 = -1, h2 = -1, h3 = -1, h4 = -1, p1 = -1, p2 = -1;
    if (std::sscanf(open + 1, "%d,%d,%d,%d,%d,%d", &h1, &h2, &h3, &h4, &p1, &p2) != 6) return 4;
    host = std::to_string(h1) + "." + std::to_string(h2) + "." + std::to_string(h3) + "." + std::to_string(h4);
    if (!TcpSocket::IsDottedAddress(host) || std::min({h1, h2, h3, h4}) < 0) return 4;
    // The data connection goes to the server we are logged in to, whatever address it names.
    const auto named = platform::net::parseDottedAddress(host);
    if (!named || *named != m_Control.GetPeerAddress()) return 4;
    port = p1 * 256 + p2;
    if (p1 < 0 || p2 < 0 || p2 > 255 || port < 1 || port > 65535) return 5;
    return 0;
}

// Besides its own codes 3 to 6, this passes on those of OpenDataPort or EnterPassive, so a
// number's meaning depends on the mode.
int FtpClient::Retrieve(const std::string& remoteName, const std::string& localPath, std::int64_t expectedSize) {
    m_nLastReceived = 0;
    if (holdsLineBreak(remoteName)) return 3;
    // A package is bytes: an ASCII transfer would let the server change its line ends.
    if (m_nType != 1 && SetType(1) != 0) return 3;
    int result = 0;
    std::int32_t received = 0;
    if (!m_bPassive) {
        if (const int code = OpenDataPort(); code != 0) return code;
        const int code = SendCommand("RETR", remoteName) ? ReadReply(m_Control, nullptr, 0) : 0;
        if (!inRange(code, 100, 299)) {
            m_Data.Close();
            return 3;
        }
        // The server has already accepted RETR and may still send a reply about it, which the next
        // command would otherwise take for its own.
        if (m_Data.WaitForConnection(m_timings.retrieveWaitSeconds) != 0 || m_Data.Accept() != 0) {
            m_Data.Close();
            m_Control.Drain();
            return 4;
        }
    } else {
        std::string host;
        int port = 0;
        if (const int code = EnterPassive(host, port); code != 0) return code;
        if (!SendCommand("RETR", remoteName)) return 3;
        // The connection is made before the reply to RETR is read, as a server may hold that reply
        // back until the data connection exists.
        if (m_Data.Connect(port, host, AF_INET, SOCK_STREAM) != 0) {
            m_Data.Close();
            return 6;
        }
        if (!inRange(ReadReply(m_Control, nullptr, 0), 100, 299)) {
            m_Data.Close();
            return 3;
        }
    }
    const std::int64_t limit = expectedSize > 0 ? expectedSize : m_timings.maxDownloadBytes;
    result = m_Data.ReceiveToFile(localPath, 1, &received, 0, limit);
    m_nLastReceived = received;
    m_Data.Close();
    if (result == TcpSocket::kPastLimit) {
        // A server that sends more than it said is not waited on for its final reply; the part
        // taken is no file of its.
        std::error_code ignored;
        std::filesystem::remove(localPath, ignored);
        m_Control.Drain();
        return 5;
    }
    // Read even when the transfer failed, so that this reply is not mistaken for the answer to a
    // later command.
    const int code = ReadReply(m_Control, nullptr, 0);
    // A transfer that broke off or was stopped is no file, whatever the server says of it.
    return inRange(code, 200, 299) && result == 0 ? 0 : 5;
}

int FtpClient::List() {
    if (m_bPassive) return ListPassive();
    if (m_nType != 0) SetType(0);
    if (const int code = OpenDataPort(); code != 0) return code;
    // The reply to LIST is not read here but left for FinishListing, whereas ListPassive reads the
    // first one itself.
    if (!SendCommand("LIST", "")) {
        m_Data.Close();
        return 4;
    }
    if (m_Data.WaitForConnection(m_timings.listWaitSeconds) != 0 || m_Data.Accept() != 0) {
        m_Data.Close();
        m_Control.Drain();
        return 3;
    }
    return ReadListing();
}

int FtpClient::ListPassive() {
    if (m_nType != 0) SetType(0);
    std::string host;
    int port = 0;
    if (const int code = EnterPassive(host, port); code != 0) return code;
    if (!SendCommand("LIST", "")) return 4;
    if (m_Data.Connect(port, host, AF_INET, SOCK_STREAM) != 0) {
        m_Data.Close();
        return 6;
    }
    if (!inRange(ReadReply(m_Control, nullptr, 0), 100, 299)) {
        m_Data.Close();
        return 3;
    }
    return ReadListing();
}

int FtpClient::ReadListing() {
    ClearListing();
    bool totalSkipped = false;
    while (m_Data.ReceiveLine(m_szLine, sizeof m_szLine, 0) > 0) {
        TcpSocket::TrimLineEnd(m_szLine);
        // Unix servers may put a "total" line before the entries. One such line is dropped; a
        // later line that begins the same way is kept as an entry.
        if (!totalSkipped && strncasecmp(m_szLine, "total", 5) == 0) {
            totalSkipped = true;
            continue;
        }
        FtpListEntry entry;
        ParseListingLine(m_szLine, entry);
        m_listing.push_back(entry);
    }
    m_Data.Close();
    return FinishListing();
}

// After an active listing both replies are still waiting, say 150 and then 226, so a code below
// 200 calls for a second read. After a passive one the first read already gives 226. The entries
// parsed stay in place even when this returns 4.
int FtpClient::FinishListing() {
    int code = ReadReply(m_Control, nullptr, 0);
    if (code < 200) code = ReadReply(m_Control, nullptr, 0);
    return inRange(code, 200, 299) ? 0 : 4;
}

void FtpClient::ParseListingLine(const char* line, FtpListEntry& entry) {
    // ReadListing passes m_szLine itself, and strncpy on overlapping memory is undefined, so the
    // copy is made only for a line from elsewhere. Both parsers read m_szLine.
    if (line != m_szLine) {
        std::strncpy(m_szLine, line, sizeof m_szLine - 1);
        m_szLine[sizeof m_szLine - 1] = '\0';
    }
    // A DOS-style line opens with its date, such as "01-15-98", a Unix one with a type character
    // such as "d" or "-". The cast matters because isdigit is undefined for negative char values.
    if (std::isdigit(static_cast<unsigned char>(m_szLine[0]))) ParseDosLine(entry);
    else ParseUnixLine(entry);
}

int FtpClient::GetEntry(int index, FtpListEntry& entry) const {
    if (index < 0 || index >= GetEntryCount()) return 1;
    entry = m_listing[static_cast<std::size_t>(index)];
    return 0;
}

void FtpClient::ParseDosLine(FtpListEntry& entry) {
    entry.name = field(m_szLine, 3);
    const std::string sizeField = field(m_szLine, 2);
    // Directories show "<DIR>" in place of a size, so the second character decides.
    entry.isDirectory = sizeField.size() > 1 && (sizeField[1] == 'd' || sizeField[1] == 'D');
    entry.size = entry.isDirectory ? 0 : leadingNumber(sizeField);
    const auto date = split(field(m_szLine, 0), '-');
    entry.month = leadingNumber(date[0]);
    entry.day = date.size() > 1 ? leadingNumber(date[1]) : 0;
    const int year = date.size() > 2 ? leadingNumber(date[2]) : 0;
    // Two-digit years pivot at 70: 98 becomes 1998 and 05 becomes 2005.
    entry.year = 1900 + year + (year < 70 ? 100 : 0);
    const auto time = split(field(m_szLine, 1), ':');
    entry.hour = leadingNumber(time[0]);
    entry.minute = time.size() > 1 ? leadingNumber(time[1]) : 0;
}

// In "drwxr-xr-x 2 ftp ftp 4096 Mar 14 09:30 docs", counting from 0, field 4 is the size, 5 to 7
// the date and 8 the name. An unknown month name leaves January.
void FtpClient::ParseUnixLine(FtpListEntry& entry) {
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    entry.name = field(m_szLine, 8);
    entry.isDirectory = m_szLine[0] == 'd' || m_szLine[0] == 'D';
    entry.size = leadingNumber(field(m_szLine, 4));
    const std::string month = field(m_szLine, 5);
    entry.month = 1;
    for (int i = 0; i < 12; ++i) {
        if (strcasecmp(month.c_str(), months[i]) == 0) entry.month = i + 1;
    }
    entry.day = leadingNumber(field(m_szLine, 6));
    const std::string last = field(m_szLine, 7);
    // Field 7 holds either a time or a year. The colon found here guarantees that split returns a
    // second part, so time[1] exists.
    if (last.find(':') != std::string::npos) {
        const auto time = split(last, ':');
        entry.hour = leadingNumber(time[0]);
        entry.minute = leadingNumber(time[1]);
        const std::time_t now = std::time(nullptr);
        std::tm local{};
        localtime_r(&now, &local);
        entry.year = local.tm_year + 1900;
    } else {
        entry.year = leadingNumber(last);
        entry.hour = entry.minute = 0;
    }
}
