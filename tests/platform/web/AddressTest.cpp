// Addresses as the browser reads and resolves them, and the encoding pages are read in.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/web/Address.h"
#include "platform/web/Charset.h"

namespace {

namespace web = platform::web;

TEST(Address, KindsAndParts) {
    struct Case {
        const char* text;
        web::Scheme scheme;
        const char* path;   // File
        const char* host;   // Http
        int port;
        const char* target;
        const char* fragment;
    };
    const Case cases[] = {
        {"http://www.example.com/Netpacks/Catalog.asp?ClientID=0#top", web::Scheme::Http, "", "www.example.com", 80,
         "/Netpacks/Catalog.asp?ClientID=0", "top"},
        {"HTTP://127.0.0.1:8080", web::Scheme::Http, "", "127.0.0.1", 8080, "/", ""},
        {"http://user@host:81?x=1", web::Scheme::Http, "", "host", 81, "/?x=1", ""},
        {"http://host:99999/", web::Scheme::Unsupported, "", "", 80, "", ""},
        {"http:///nohost", web::Scheme::Unsupported, "", "", 80, "", ""},
        {"file:///course/DATA/HTML/a%20b.html?sound=1#x", web::Scheme::File, "/course/DATA/HTML/a b.html", "", 80, "", "x"},
        {"file://localhost/etc/x.html", web::Scheme::File, "/etc/x.html", "", 80, "", ""},
        {"file://otherhost/share/x.html", web::Scheme::Unsupported, "", "", 80, "", ""},
        {"/course/DATA\\HTML\\EEGR07.html", web::Scheme::File, "/course/DATA\\HTML\\EEGR07.html", "", 80, "", ""},
        {"  HTML\\index.html#a b \n", web::Scheme::File, "HTML\\index.html", "", 80, "", "a b"},
        {"C:\\Parlavo\\DATA\\HTML\\x.html", web::Scheme::File, "C:\\Parlavo\\DATA\\HTML\\x.html", "", 80, "", ""},
        {"about:blank", web::Scheme::About, "", "", 80, "", ""},
        {"ftp://host/Netpacks/x.exe", web::Scheme::Unsupported, "", "", 80, "", ""},
        {"javascript:alert(1)", web::Scheme::Unsupported, "", "", 80, "", ""},
        {"https://host/", web::Scheme::Unsupported, "", "", 80, "", ""},
    };
    for (const Case& c : cases) {
        const web::Address a = web::parseAddress(c.text);
        EXPECT_EQ(a.scheme, c.scheme) << c.text;
        if (a.scheme == web::Scheme::File) {
            EXPECT_EQ(a.path, c.path) << c.text;
        }
        if (a.scheme == web::Scheme::Http) {
            EXPECT_EQ(a.host, c.host) << c.text;
            EXPECT_EQ(a.port, c.port) << c.text;
            EXPECT_EQ(a.target, c.target) << c.text;
        }
        EXPECT_EQ(a.fragment, c.fragment) << c.text;
    }
}

TEST(Address, ReferencesResolveAgainstTheirPage) {
    struct Case {
        const char* base;
        const char* reference;
        const char* want;
    };
    const Case cases[] = {
        {"http://h/Netpacks/Catalog.asp?x=1", "Lesson.asp?FTP=ftp://h/a.exe", "http://h/Netpacks/Lesson.asp?FTP=ftp://h/a.exe"},
        {"http://h:81/a/b/c.html", "../d/./e.html", "http://h:81/a/d/e.html"},
        {"http://h/a/b.html", "/../../top.html", "http://h/top.html"},
        {"http://h/a/b.html?q=1", "?q=2", "http://h/a/b.html?q=2"},
        {"http://h/a/b.html", "//other/x.html", "http://other/x.html"},
        {"http://h/a/b.html#one", "#two", "http://h/a/b.html#two"},
        {"http://h/a/", "", "http://h/a/"},
        {"http://h/a/b.html", "HTTP://Elsewhere/", "HTTP://Elsewhere/"},
        {"file:///course/DATA/HTML/index.html", "grammar01.html", "file:///course/DATA/HTML/grammar01.html"},
        {"file:///course/DATA/HTML/index.html", "..\\..\\Movie\\..\\DATA\\x.html#p", "file:///course/DATA/x.html#p"},
        {"file:///course/DATA/HTML/index.html", "../../../../../etc/passwd", "file:///etc/passwd"},
        {"/course/DATA\\HTML\\index.html", "sound=EN01S0011AB", "file:///course/DATA/HTML/sound=EN01S0011AB"},
        {"/course/DATA\\HTML\\index.html", "/elsewhere/a.html", "file:///elsewhere/a.html"},
        {"about:blank", "x.html", "x.html"},
    };
    for (const Case& c : cases) EXPECT_EQ(web::resolveReference(web::parseAddress(c.base), c.reference), c.want) << c.base << " + " << c.reference;
    // A relative plain path is read from the working directory.
    const std::string cwd = std::filesystem::current_path().generic_string();
    EXPECT_EQ(web::resolveReference(web::parseAddress("HTML\\index.html"), "a.html"), "file://" + cwd + "/HTML/a.html");
}

TEST(Address, TextsBetweenPagesAndTheProgram) {
    // A link's UTF-8 text becomes the program's cp1252; what the code page lacks stays readable as escapes.
    EXPECT_EQ(web::addressFromUtf8("Gram\xC3\xA1tica.html"), "Gram\xE1tica.html");
    EXPECT_EQ(web::addressFromUtf8("\xE2\x82\xAC"), "\x80"); // the euro sign is in the code page
    EXPECT_EQ(web::addressFromUtf8("x\xE4\xB8\xAD.html"), "x%E4%B8%AD.html");
    // What goes on the wire: blanks and cp1252 letters escaped (as UTF-8), the fragment left out.
    EXPECT_EQ(web::requestUrl(web::parseAddress("http://h/a b/Gram\xE1tica.asp?Name=Jos\xE9 L#f")),
              "http://h/a%20b/Gram%C3%A1tica.asp?Name=Jos%C3%A9%20L");
    EXPECT_EQ(web::lastComponent(web::parseAddress("/course/DATA\\HTML\\EEGR07.html")), "EEGR07.html");
    EXPECT_EQ(web::lastComponent(web::parseAddress("http://h/a/b.asp?x=/y")), "b.asp");
}

TEST(Charset, PagesAreCp1252UnlessTheyDeclareUtf8) {
    struct Case {
        const char* name;
        std::string bytes;
        const char* contentType;
        web::PageEncoding want;
    };
    const Case cases[] = {
        {"nothing declared", "<p>Est\xE1n</p>", "", web::PageEncoding::Cp1252},
        {"byte-order mark", "\xEF\xBB\xBF<p>x</p>", "", web::PageEncoding::Utf8},
        {"meta charset", "<HTML><HEAD><META CHARSET=\"UTF-8\"></HEAD>", "", web::PageEncoding::Utf8},
        {"meta http-equiv", "<meta http-equiv='Content-Type' content='text/html; charset=utf8'>", "", web::PageEncoding::Utf8},
        {"meta names another", "<meta charset=windows-1252>", "", web::PageEncoding::Cp1252},
        {"server's type wins", "<meta charset=utf-8>", "text/html; charset=ISO-8859-1", web::PageEncoding::Cp1252},
        {"server says UTF-8", "<p>x</p>", "text/html; charset=\"utf-8\"", web::PageEncoding::Utf8},
        {"server type without charset", "<meta charset=utf-8>", "text/html", web::PageEncoding::Utf8},
        {"meta after the first 1024 bytes", std::string(1100, ' ') + "<meta charset=utf-8>", "", web::PageEncoding::Cp1252},
    };
    for (const Case& c : cases) EXPECT_EQ(web::detectEncoding(c.bytes, c.contentType), c.want) << c.name;
    EXPECT_EQ(web::pageTextUtf8("Est\xE1n \x80"), "Est\xC3\xA1n \xE2\x82\xAC");
    EXPECT_EQ(web::pageTextUtf8("\xEF\xBB\xBF" "Est\xC3\xA1n"), "Est\xC3\xA1n");
}

} // namespace
