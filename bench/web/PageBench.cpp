// What a page costs: a 200 KB page of the course's kind (headings, paragraphs with accented text,
// tables, lists, links) read from disk, against opening it as the browser does (the same read, its
// conversion, parsing, layout at the browser's width and drawing of the first view) and against
// one step of scrolling through it (drawing one view in its middle). Counter "x_read": how many
// reads of the page's bytes one operation costs, measured in the same run on the thread's processor
// time, so other load on the machine does not skew it.
#include <benchmark/benchmark.h>

#include <time.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/ui/DeviceContext.h"
#include "platform/web/Charset.h"
#include "platform/web/Page.h"

namespace {

namespace fs = std::filesystem;
namespace ui = platform::ui;
namespace web = platform::web;

constexpr int kViewWidth = 600;
constexpr int kViewHeight = 400;
constexpr std::size_t kPageBytes = 200 * 1024;

double cpuSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

// One topic of a grammar page, in cp1252.
std::string section(int n) {
    const std::string id = std::to_string(n);
    return "<h2 id='t" + id + "'>Tema " + id + ": el verbo <span class='en'>to be</span></h2>\n"
           "<p>En ingl\xE9s, <span class='en'>to be</span> significa a la vez <i>ser</i> y <i>estar</i>. "
           "En presente tiene tres formas: <b>am</b>, <b>is</b> y <b>are</b>. Aqu\xED est\xE1n los ejemplos "
           "del cap\xEDtulo, con su traducci\xF3n al espa\xF1ol; l\xE9" "alos en voz alta despu\xE9s de escucharlos.</p>\n"
           "<table><tr><th>Ingl\xE9s</th><th>Espa\xF1ol</th></tr>"
           "<tr><td><span class='en'>I am</span> at the airport.</td><td>Estoy en el aeropuerto.</td></tr>"
           "<tr><td><span class='en'>Where is</span> the hotel?</td><td>\xBF" "D\xF3nde est\xE1 el hotel?</td></tr>"
           "<tr><td><span class='en'>They are</span> in the taxi.</td><td>Est\xE1n en el taxi.</td></tr></table>\n"
           "<ul><li><a href='grammar" + id + ".html'>El verbo to be</a></li><li>Preguntas con where</li></ul>\n";
}

const fs::path& pagePath() {
    static const fs::path path = [] {
        std::string html = "<html><head><title>Gram\xE1tica</title><style>"
                           "body { font-family: Arial; background: #ffffcc; margin: 16px }"
                           "td, th { border: 1px solid #aa966e; padding: 4px 10px }"
                           "th { background: #183060; color: #ffffff } .en { color: #cc0000; font-weight: bold }"
                           "</style></head><body>\n";
        for (int n = 1; html.size() < kPageBytes; ++n) html += section(n);
        html += "</body></html>\n";
        const fs::path p = fs::temp_directory_path() / "parlavo-bench-page.html";
        std::ofstream(p, std::ios::binary) << html;
        return p;
    }();
    return path;
}

std::string readPage() {
    std::ifstream in(pagePath(), std::ios::binary);
    std::string bytes(static_cast<std::size_t>(fs::file_size(pagePath())), '\0');
    in.read(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

void drawView(web::Page& page, ui::Bitmap& view, int top) {
    ui::DeviceContext dc(view);
    dc.fillSolidRect(view.bounds(), ui::RGB(255, 255, 255));
    page.draw(dc, {0, -top}, view.bounds());
}

// What opening the page costs: read, converted, parsed, laid out, its first view drawn.
int openPage(ui::Bitmap& view) {
    const std::string bytes = readPage();
    web::Page page(web::pageTextUtf8(bytes), web::parseAddress(pagePath().string()), nullptr);
    page.layout(kViewWidth, kViewHeight);
    drawView(page, view, 0);
    return page.height();
}

double readSeconds() {
    const int reps = 200;
    const double start = cpuSeconds();
    for (int i = 0; i < reps; ++i) benchmark::DoNotOptimize(readPage());
    return (cpuSeconds() - start) / reps;
}

void BM_ReadPageBytes(benchmark::State& state) {
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string page = readPage();
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_ReadPageBytes);

void setRatio(benchmark::State& state, double seconds) {
    state.counters["x_read"] = seconds / static_cast<double>(state.iterations()) / readSeconds();
}

void BM_OpenPage(benchmark::State& state) {
    ui::Bitmap view(kViewWidth, kViewHeight);
    int height = 0;
    const double start = cpuSeconds();
    for (auto _ : state) {
        height = openPage(view);
        benchmark::DoNotOptimize(view.pixels().data());
    }
    setRatio(state, cpuSeconds() - start);
    state.counters["page_px"] = height;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * fs::file_size(pagePath())));
}
BENCHMARK(BM_OpenPage)->Unit(benchmark::kMillisecond);

void BM_ScrollStep(benchmark::State& state) {
    const std::string bytes = readPage();
    web::Page page(web::pageTextUtf8(bytes), web::parseAddress(pagePath().string()), nullptr);
    page.layout(kViewWidth, kViewHeight);
    ui::Bitmap view(kViewWidth, kViewHeight);
    const double start = cpuSeconds();
    for (auto _ : state) {
        drawView(page, view, page.height() / 2);
        benchmark::DoNotOptimize(view.pixels().data());
    }
    setRatio(state, cpuSeconds() - start);
}
BENCHMARK(BM_ScrollStep)->Unit(benchmark::kMillisecond);

} // namespace
