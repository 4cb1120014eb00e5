// Pages laid out by litehtml and drawn with our fonts into a bitmap, without a window.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "WebTestSupport.h"
#include "platform/ui/DeviceContext.h"
#include "platform/web/Charset.h"
#include "platform/web/Page.h"
#include "platform/web/PageLimits.h"

namespace {

namespace ui = platform::ui;
namespace web = platform::web;

// The paper colour: render() fills the bitmap with it, and ink() counts every other colour as
// drawn.
constexpr ui::Pixel kWhite = 0xFFFFFF;

// Serves style sheets and pictures from maps filled by the test. The keys are full addresses, as
// the page asks for them after resolving, so a link resolved wrongly finds nothing and the
// expected colour is missing from the bitmap.
class FakeResources : public web::Page::Resources {
public:
    std::map<std::string, std::string> sheets;
    std::map<std::string, std::shared_ptr<const web::Picture>> pictures;
    std::vector<std::string> asked;
    std::optional<std::string> styleSheet(const std::string& address) override {
        asked.push_back(address);
        const auto it = sheets.find(address);
        return it == sheets.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::shared_ptr<const web::Picture> picture(const std::string& address) override {
        asked.push_back(address);
        const auto it = pictures.find(address);
        return it == pictures.end() ? nullptr : it->second;
    }
};

// Lays the page out before drawing it, since drawing needs the positions. The page stays with the
// caller, who can then ask it for links, anchors or text at the same layout.
ui::Bitmap render(web::Page& page, int w, int h) {
    page.layout(w, h);
    ui::Bitmap bmp(w, h, kWhite);
    ui::DeviceContext dc(bmp);
    page.draw(dc, {0, 0}, {0, 0, w, h});
    return bmp;
}

// A page as the browser reads one (cp1252 unless it declares UTF-8).
ui::Bitmap render(std::string_view html, int w = 300, int h = 200, web::Page::Resources* res = nullptr,
                  const std::string& address = "file:///course/DATA/HTML/page.html") {
    web::Page page(web::pageTextUtf8(html), web::parseAddress(address), res);
    return render(page, w, h);
}

// The non-white pixels of `bmp`, cropped to their bounding box (black and white).
ui::Bitmap ink(const ui::Bitmap& bmp) {
    // The box starts inside out, so the first drawn pixel sets all four sides. A single pixel at
    // (3, 5) gives {3, 5, 4, 6}: right and bottom are one past the last pixel, and the size is 1
    // by 1.
    ui::Rect box{bmp.width(), bmp.height(), 0, 0};
    for (int y = 0; y < bmp.height(); ++y)
        for (int x = 0; x < bmp.width(); ++x)
            if (bmp.at(x, y) != kWhite) box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1), std::max(box.bottom, y + 1)};
    // Nothing drawn leaves the box inside out, which gives an empty bitmap.
    if (box.empty()) return {};
    ui::Bitmap out(box.width(), box.height());
    // Only drawn or not drawn is kept, as 1 or 0. With the place and the colour gone, text from a
    // page can be compared with text drawn directly elsewhere.
    for (int y = 0; y < box.height(); ++y)
        for (int x = 0; x < box.width(); ++x) out.set(x, y, bmp.at(box.left + x, box.top + y) != kWhite ? 1 : 0);
    return out;
}

TEST(Page, BoxesBordersBackgroundsListsAndTablesAreDrawnWhereTheyAreLaidOut) {
    struct Case {
        const char* name;
        const char* html;
        ui::Pixel colour;
        ui::Rect area;
        int count;
    };
    // A count of -1 stands for shapes whose exact size is not fixed here. The solid border is the
    // outer 108 by 58 less the inner 100 by 50, 1264 pixels. The dashed line has 8 full periods in
    // 96 pixels, 48 of them drawn, and 4 more at the end: 52 columns, 2 rows high.
    // Half-transparent black over white 0xFF gives 0x80. The bullet's item holds only a space, so
    // the red pixels can come from nothing but the bullet.
    const Case cases[] = {
        {"background", "<body style='margin:0'><div style='margin:10px;width:100px;height:50px;background:#ff0000'></div>",
         0xFF0000, {0, 0, 300, 200}, 100 * 50},
        {"solid border", "<body style='margin:0'><div style='margin:10px;width:100px;height:50px;border:4px solid #0000ff'></div>",
         0x0000FF, {0, 0, 300, 200}, 108 * 58 - 100 * 50},
        {"dashed border has gaps",
         "<body style='margin:0'><div style='width:100px;height:0;border-top:2px dashed #0000ff'></div>", 0x0000FF,
         {0, 0, 300, 200}, 2 * 52}, // dashes of 6 every 12 pixels
        {"half-transparent fill blends", "<body style='margin:0'><div style='width:10px;height:10px;background:rgba(0,0,0,0.5)'></div>",
         0x808080, {0, 0, 300, 200}, 100},
        {"disc bullet left of the item", "<body style='margin:0'><ul style='color:#ff0000;margin:0'><li>&nbsp;</li></ul>",
         0xFF0000, {0, 0, 40, 30}, -1},
        {"table cells side by side",
         "<body style='margin:0'><table style='border-spacing:0'><tr><td style='width:50px;height:20px;background:#00ff00'></td>"
         "<td style='width:50px;height:20px;background:#ff00ff'></td></tr></table>",
         0xFF00FF, {50, 0, 102, 30}, -1},
    };
    for (const Case& c : cases) {
        const ui::Bitmap bmp = render(c.html);
        const int n = webtest::countColour(bmp, c.area, c.colour);
        // Exact where the geometry fixes the number, otherwise just more than a few stray pixels.
        if (c.count >= 0) EXPECT_EQ(n, c.count) << c.name;
        else EXPECT_GT(n, 10) << c.name;
    }
}

TEST(Page, TextIsDrawnWithOurFontsAndAccentedLettersKeepTheirGlyphs) {
    // The page's "á" (cp1252 page) is the font's own glyph for the byte 0xE1, and differs from "a".
    const ui::Bitmap page = ink(render("<body style='margin:0'><p style='margin:0;font-family:Arial;font-size:40px'>\xE1</p>"));
    const ui::Bitmap plain = ink(render("<body style='margin:0'><p style='margin:0;font-family:Arial;font-size:40px'>a</p>"));
    ui::LOGFONT lf;
    // As in GDI, a negative height is the height of the characters without the extra leading,
    // which matches a CSS font-size of 40px.
    lf.lfHeight = -40;
    lf.lfFaceName = "Arial";
    ui::Bitmap direct(100, 100, kWhite);
    ui::DeviceContext dc(direct);
    dc.selectFont(ui::Font::create(lf));
    dc.setBkMode(ui::TRANSPARENT);
    dc.textOut(10, 10, "\xE1");
    // The direct text starts at (10, 10) and the page's elsewhere. ink() crops both, so only the
    // shape has to agree.
    EXPECT_EQ(page, ink(direct));
    // Without this, a page that dropped the accent could go unnoticed if the direct drawing
    // dropped it too.
    EXPECT_NE(page, plain);
    // The same letter declared as UTF-8.
    EXPECT_EQ(ink(render("<meta charset=utf-8><body style='margin:0'><p style='margin:0;font-family:Arial;font-size:40px'>\xC3\xA1</p>")), page);
}

TEST(Page, PicturesTakeTheirSizeAndPlaceAndTransparentPixelsShowWhatLiesBelow) {
    const auto dir = webtest::freshFolder("page-pictures");
    FakeResources res;
    // The file is built twice, once for its address and once for its length. Both calls have the
    // same arguments and so the same size, and both temporaries live until decodePicture has
    // returned.
    res.pictures["file:///course/DATA/HTML/img/red.bmp"] = web::decodePicture(
        std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(webtest::bmpFile(10, 5, 0xFF0000).data()),
                                      webtest::bmpFile(10, 5, 0xFF0000).size()));
    const std::string gif = webtest::gifWithTransparency(0x00FF00);
    res.pictures["file:///course/DATA/HTML/clear.gif"] =
        web::decodePicture(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(gif.data()), gif.size()));
    // The map holds just these two pictures, so its first and last entries are both of them. A
    // picture that failed to decode stops the test here instead of showing up as missing pixels.
    ASSERT_TRUE(res.pictures.begin()->second && res.pictures.rbegin()->second);

    // The page writes img\red.bmp with a backslash while the map's key has a slash, so the picture
    // appears only if the address is put right on the way.
    const ui::Bitmap bmp = render("<body style='margin:0;background:#0000ff'><img src='img\\red.bmp'>"
                                  "<img src='clear.gif' width=20 height=10 style='display:block'>",
                                  300, 200, &res);
    // No size is given in the page, so the picture keeps its own 10 by 5, or 50 pixels.
    EXPECT_EQ(webtest::countColour(bmp, {0, 0, 300, 200}, 0xFF0000), 50);
    EXPECT_EQ(webtest::countColour(bmp, {0, 0, 300, 200}, 0x00FF00), 100); // stretched: its left half
    const int gifTop = webtest::firstRowWith(bmp, {0, 0, 300, 200}, 0x00FF00);
    // As a block the GIF starts on a line of its own, below the red picture that is 5 pixels high.
    ASSERT_GE(gifTop, 5);
    // The two GIF pixels are stretched to 20 by 10, so each covers 10 columns. Column 15 falls in
    // the second, transparent one, and the body's blue must show through.
    EXPECT_EQ(bmp.at(15, gifTop), 0x0000FFu); // its transparent half
}

TEST(Page, LinksResolveAgainstThePageOrItsBaseAndShowTheHand) {
    struct Case {
        const char* base;
        const char* href;
        const char* want;
    };
    // Without a base, links start from the page's folder, so ..\Sounds leaves HTML and lands in
    // DATA/Sounds. With a base they start from that instead, and the ftp address inside the query
    // is left alone. A full address keeps its capitals and its space.
    const Case cases[] = {
        {"", "other.html#part", "file:///course/DATA/HTML/other.html#part"},
        {"", "..\\Sounds\\sound=EN01S0011XY", "file:///course/DATA/Sounds/sound=EN01S0011XY"},
        {"<base href='http://host/Netpacks/'>", "Get.asp?FTP=ftp://host/x.exe", "http://host/Netpacks/Get.asp?FTP=ftp://host/x.exe"},
        {"", "http://Host:8080/a b.html", "http://Host:8080/a b.html"},
    };
    for (const Case& c : cases) {
        const std::string html = std::string("<head>") + c.base + "</head><body style='margin:0'><a href='" + c.href +
                                 "' style='display:block;height:30px'>link</a><p style='height:30px'>plain</p>";
        web::Page page(html, web::parseAddress("/course/DATA\\HTML\\index.html"), nullptr);
        // The bitmap is not used. The call is here for the layout, without which the mouse
        // positions below would have nothing to hit.
        render(page, 300, 200);
        // The link is a block 30 pixels high at the top, so y = 50 is below it and y = 10 is on
        // it. Starting off the link also shows that the hand is not there from the beginning.
        page.mouseMove({5, 50}, {5, 50});
        EXPECT_FALSE(page.wantsHandCursor()) << c.href;
        page.mouseMove({5, 10}, {5, 10});
        EXPECT_TRUE(page.wantsHandCursor()) << c.href;
        // A link is followed by pressing and releasing on it. The page only keeps the address, and
        // the caller fetches it with takeClickedLink.
        page.mouseDown({5, 10}, {5, 10});
        page.mouseUp({5, 10}, {5, 10});
        EXPECT_EQ(page.takeClickedLink().value_or("none"), c.want);
        EXPECT_FALSE(page.takeClickedLink()) << "a click is taken once";
        // Pressing on plain text follows nothing.
        page.mouseDown({5, 50}, {5, 50});
        page.mouseUp({5, 50}, {5, 50});
        EXPECT_FALSE(page.takeClickedLink());
    }
}

TEST(Page, AnchorsByIdAndByNameGiveTheirTop) {
    web::Page page("<body style='margin:0'><div style='height:500px'></div><h2 id='two' style='margin:0'>Two</h2>"
                   "<div style='height:300px'></div><p style='margin:0'><a name='three'>Three</a></p>",
                   web::parseAddress("file:///x.html"), nullptr);
    render(page, 300, 200);
    // Exact, because the margins are zero and only the 500 pixel box lies above the heading.
    EXPECT_EQ(page.anchorTop("two"), 500);
    const auto three = page.anchorTop("three");
    ASSERT_TRUE(three);
    // The heading's own height depends on the font, so the place is given as a range: 500 + 300
    // for the boxes and less than 60 for the heading.
    EXPECT_GE(*three, 500 + 300);
    EXPECT_LT(*three, 500 + 300 + 60);
    // An unknown name gives no value rather than 0, which would be a real place at the top of the
    // page.
    EXPECT_FALSE(page.anchorTop("missing"));
}

TEST(Page, TitleTextStyleSheetsAndTheirBase) {
    FakeResources res;
    // The picture's address in the sheet is relative to the sheet. The test stores it under
    // style/, so resolving it against the page's folder would find nothing.
    res.sheets["file:///course/DATA/HTML/style/main.css"] = "p { color: #ff0000; font: bold 30px Arial } div { background: url(pic.bmp) }";
    const std::string pic = webtest::bmpFile(4, 4, 0x00FF00);
    res.pictures["file:///course/DATA/HTML/style/pic.bmp"] =
        web::decodePicture(std::span<const std::uint8_t>(reinterpret_cast<const std::uint8_t*>(pic.data()), pic.size()));
    web::Page page(web::pageTextUtf8("<html><head><title>Gram\xE1tica</title><link rel=stylesheet href='style/main.css'></head>"
                                     "<body style='margin:0'><p style='margin:0'>Est\xE1n en el taxi.</p>"
                                     "<div style='width:8px;height:8px'></div>"),
                   web::parseAddress("file:///course/DATA/HTML/page.html"), &res);
    const ui::Bitmap bmp = render(page, 300, 200);
    // The page was handed over as UTF-8, but the title and the text come back in cp1252, with "á"
    // as the single byte 0xE1.
    EXPECT_EQ(page.title(), "Gram\xE1tica");
    EXPECT_NE(page.text().find("Est\xE1n en el taxi."), std::string::npos);
    // How many pixels are pure red depends on the font, so this asks only for enough to show that
    // the sheet was applied.
    EXPECT_GT(webtest::countColour(bmp, {0, 0, 300, 40}, 0xFF0000), 50); // the sheet's colour
    // The 4 by 4 picture has to be repeated four times to fill the 8 by 8 box, which makes 64
    // pixels.
    EXPECT_EQ(webtest::countColour(bmp, {0, 0, 300, 200}, 0x00FF00), 64); // tiled from the sheet's folder
}

TEST(Page, AGiantFontIsDrawnAtTheLargestSizeWeDraw) {
    // The bitmap is 600 by 600, so a letter of at most 200 rows was held back by the font size and
    // not cut off by the edge.
    const ui::Bitmap w = ink(render("<body style='margin:0'><span style='font-size:100000px'>W</span>", 600, 600));
    EXPECT_GT(w.height(), 100);
    EXPECT_LE(w.height(), 200);
}

TEST(PageLimits, DeepNestingIsRefusedAndOrdinaryPagesAreNot) {
    auto times = [](std::string_view text, int n) {
        std::string out;
        for (int i = 0; i < n; ++i) out += text;
        return out;
    };
    struct Case {
        const char* name;
        std::string html;
        bool refused;
    };
    // The pairs on either side of a limit pin it down: 500 nested elements pass and 600 do not, 12
    // nested tables pass and 13 do not. Thirteen tables are only 39 elements deep, so tables have
    // a limit of their own. The cases with 1000 repeats would fail if every start tag counted as
    // one level deeper: a new <p>, <li>, <td> or <dt> ends the one before it, and tags in
    // comments, scripts and styles do not count.
    const Case cases[] = {
        {"divs 500 deep", times("<div>", 500) + "x", false},
        {"divs 600 deep", times("<div>", 600) + "x", true},
        {"unclosed bold 600 times", times("<b>", 600), true},
        {"tables 12 deep", times("<table><tr><td>", 12), false},
        {"tables 13 deep", times("<table><tr><td>", 13), true},
        {"closed tables side by side", times("<table><tr><td>x</td></tr></table>", 600), false},
        {"paragraphs never closed", times("<p><font color=red>text", 1000), false},
        {"list items never closed", "<ul>" + times("<li>item", 1000) + "</ul>", false},
        {"cells and rows never closed", "<table>" + times("<tr><td>a<td>b<th>c", 1000) + "</table>", false},
        {"definitions never closed", "<dl>" + times("<dt>a<dd>b", 1000) + "</dl>", false},
        {"tags in comments and scripts", "<!--" + times("<div>", 1000) + "--><script>" + times("<div>", 1000) +
                                             "</script><style>" + times("<b>", 1000) + "</STYLE>", false},
        {"void and self-closed elements", times("<br><img src=x><input><span/>", 1000), false},
        {"quoted '>' inside a tag", times("<a title='>'>x</a>", 1000), false},
    };
    // pageBeyondLimits gives a reason, or an empty string when the page is accepted, so "empty"
    // has to be the opposite of "refused".
    for (const Case& c : cases) EXPECT_EQ(web::pageBeyondLimits(c.html).empty(), !c.refused) << c.name;
    for (const char* name : {"index.html", "grammar01.html", "LocalCatalog.html"}) {
        std::ifstream in(std::string(PARLAVO_SOURCE_DIR) + "/course/built/DATA/HTML/" + name, std::ios::binary);
        const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // An unreadable file would give an empty page, which is within the limits and would pass
        // unnoticed.
        ASSERT_FALSE(page.empty()) << name;
        // Comparing with "" instead of testing for empty makes a failure print the reason for the
        // refusal.
        EXPECT_EQ(web::pageBeyondLimits(web::pageTextUtf8(page)), "") << name;
    }
}

} // namespace
