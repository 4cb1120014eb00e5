#pragma once
// The settings of the online services, from the profile section "Online" of the program's settings,
// each with its default: the web services' host, the FTP, HTTP and export ports and limits, the
// anonymous password, whom a chapter package must be signed by, and the program that opens web pages.

#include <string>

#include "online/FtpClient.h"
#include "platform/net/TransferLimits.h"

struct OnlineSettings {
    std::string serverHost = "online.quillmark.example";
    FtpTimings ftp;                  // port 21, waits of 5 and 15 s, socket time-outs of 30 s
    int httpPort = 80;
    int httpTimeoutMs = 15000;       // one status report, connection included
    // Transfers with the online host: the catalog's pages (a host that does not connect within the
    // time, or stalls, ends in the browser's error page) and the progress export's connection.
    platform::net::TransferLimits transferLimits;
    int exportPort = 99;             // the progress export's service
    // The program that opens a web address in the learner's browser (given the address as its
    // one argument).
    std::string opener = "xdg-open";
    std::string anonymousPassword = "learner@parlavo.example";
    // The certificate a package's signer must chain to: a PEM file; empty: the one built into the
    // program.
    std::string publisherCertificateFile;
    std::string publisherName = "Quillmark Course Publisher";
};

// Reads the settings (through the application's profile; the defaults without one).
OnlineSettings ReadOnlineSettings();

// The publisher certificate built into the program (the program sets it at start-up).
void SetBuiltInPublisherCertificate(std::string pem);
const std::string& GetBuiltInPublisherCertificate();
// The certificate text the settings name: the file's, or the built-in one; empty when unreadable.
std::string LoadPublisherCertificate(const OnlineSettings& settings);
