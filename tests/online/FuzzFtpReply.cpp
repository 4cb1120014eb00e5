// Bytes from an FTP server: read as replies on a control connection, and each line of them parsed
// as a directory listing line.
#include "online/FtpClient.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size > 60000) return 0; // the socket buffer holds it all, so nothing blocks
    int pair[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) return 0;
    int buffer = 1 << 20;
    ::setsockopt(pair[1], SOL_SOCKET, SO_SNDBUF, &buffer, sizeof buffer);
    if (size > 0 && ::send(pair[1], data, size, MSG_NOSIGNAL) != static_cast<ssize_t>(size)) {
        ::close(pair[0]);
        ::close(pair[1]);
        return 0;
    }
    ::close(pair[1]);
    FtpClient client;
    TcpSocket socket;
    socket.SetReceiveTimeout(50);
    socket.Adopt(pair[0]);
    char text[100];
    for (int i = 0; i < 64 && client.ReadReply(socket, text, sizeof text) != 0; ++i) {
        if (std::strlen(text) >= sizeof text) __builtin_trap();
    }
    // The same bytes as listing lines.
    std::string line;
    for (std::size_t i = 0; i <= size; ++i) {
        if (i == size || data[i] == '\n') {
            FtpListEntry entry;
            client.ParseListingLine(line.c_str(), entry);
            line.clear();
        } else if (line.size() < 255) {
            line.push_back(static_cast<char>(data[i]));
        }
    }
    return 0;
}
