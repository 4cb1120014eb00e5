/*
 * Builds a paged list of movie entries beside one picture and keeps that picture in step with the
 * entry under the mouse. ConstructObjects comes first, filling the cache, the list and the
 * picture; activation then shows the first movie. A hover runs through OnItemHover to ShowMovie, a
 * choice through OnChoose to OnMovieChosen. One number serves as record key, command id and
 * picture name suffix, so the three must stay equal.
 */
#include "shell/CanvasCultMenu.h"

#include <algorithm>
#include <cctype>
#include <cstdio>

#include "data/GlobalRecords.h"
#include "data/InfoManager.h"
#include "framework/ButtonText.h"
#include "framework/FrameworkApp.h"
#include "framework/MenuButtonList.h"
#include "framework/Picture.h"
#include "platform/core/Log.h"
#include "platform/ui/DeviceContext.h"
#include "platform/ui/WindowSystem.h"
#include "resources/TResourceManager.h"
#include "shell/CanvasMenuBase.h"
#include "shell/MainFrame.h"
#include "shell/ShellMessages.h"

namespace ui = platform::ui;

namespace {

// The movie picture's height, and the height of the client area its place is given in.
constexpr int kMoviePictureHeight = 240;
constexpr int kMovieClientHeight = 426;

std::string moviePicture(int number) {
    // The longest result, 13 fixed characters, an 11-character int and the terminator, takes 25 of
    // the 32 bytes. Numbers are not padded: 7 gives ANI_CULTMENU_7.
    char name[32];
    std::snprintf(name, sizeof name, "ANI_CULTMENU_%d", number);
    return name;
}

// The title of movie `number` from the course's movie records; empty when there is no record.
std::string movieTitle(int number) {
    CMainFrame* frame = GetMainFrame();
    InfoManager* info = frame ? frame->GetInfoManager() : nullptr;
    if (!info) return {};
    const SortedDataMap* movies = info->m_GlobalDataManager.m_dlCulturalMovies.GetMap();
    // The test for a positive number comes before the cast, which would turn -1 into the key
    // 4294967295.
    const CDATABase* record = movies && number > 0 ? movies->Lookup(static_cast<std::uint32_t>(number)) : nullptr;
    const auto* movie = dynamic_cast<const CDATAGCulturalMovies*>(record);
    return movie ? movie->m_strTitle : std::string();
}

} // namespace

CCanvasCultMenu::CCanvasCultMenu() {
    m_bEraseOnSize = true;
    m_bEraseOnPosChanged = false;
}

CCanvasCultMenu::~CCanvasCultMenu() {
    // The widgets go before the cache references are given up, so the picture never outlives the
    // hold on its artworks.
    m_pMenu.reset();
    m_pItemPicture.reset();
    if (TResourceManager* manager = GetResourceManager())
        for (TResource* resource : m_preloaded) manager->ReleaseResource(resource);
}

std::string CCanvasCultMenu::GetIntroPromptName() { return "SND_PROMPT_SCRINTRO" + GetAppString("CultMenu"); }

std::string CCanvasCultMenu::GetPaletteName() {
    // Once the menu exists the name is worked out anew on each call; until then the stored one is
    // returned, which ConstructObjects sets before it makes the menu.
    if (m_pMenu) m_strPaletteName = moviePicture(m_pMenu->GetFirstItemId());
    return m_strPaletteName;
}

// Leading blanks are skipped and reading ends at the first non-digit: " 12 films" gives 1, then 1
// * 10 + 2 = 12, while "-3" gives 0.
int CCanvasCultMenu::MovieTotal() {
    const std::string text = GetAppString("CultMovTotal");
    std::size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    int total = 0;
    // At most eight digits: a longer number is no count of movies a menu could list.
    for (int digits = 0; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])) && digits < 8; ++i, ++digits)
        total = total * 10 + (text[i] - '0');
    return total;
}

bool CCanvasCultMenu::PumpWaitingMessages() {
    ui::MSG msg;
    while (ui::peekMessage(msg, {}, 0, 0, ui::PM_REMOVE)) {
        if (msg.message == ui::WM_QUIT) {
            // PM_REMOVE has already taken the quit message off the queue, so it is posted again
            // with its exit code.
            ui::desktop().postQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        // A message that preTranslate has handled must not be dispatched as well, or it would act
        // twice.
        if (ui::desktop().preTranslate(msg)) continue;
        ui::desktop().translateMessage(msg);
        ui::desktop().dispatchMessage(msg);
    }
    return true;
}

void CCanvasCultMenu::ConstructObjects() {
    // 1. The first ten pictures into the cache, letting waiting messages run between them.
    if (TResourceManager* manager = GetResourceManager()) {
        for (int n = 1; n <= 10; ++n) {
            if (TResource* found = manager->FindResourceByName(RES_ANIMATION, moviePicture(n), 0, 1, 0))
                m_preloaded.push_back(found);
            // Messages dispatched here can reach this screen while the menu and picture are still
            // null, which is why the other methods test both. Leaving early keeps them null; the
            // destructor still releases what was loaded.
            if (!PumpWaitingMessages()) {
                LogInfo("CCanvasCultMenu: the program is closing; the menu is not built");
                return;
            }
        }
    }
    // 2 to 5. The menu of the movies.
    m_strPaletteName = moviePicture(1);
    m_pMenu = std::make_unique<TMenuButtonList>(400, 70, 290, 30, this, 10);
    m_pMenu->SetCheckMarks(0);
    const int total = MovieTotal();
    for (int n = 1; n <= total; ++n) {
        std::string caption = movieTitle(n);
        if (caption.empty()) {
            char fallback[40];
            std::snprintf(fallback, sizeof fallback, "Cultural Menu %d", n);
            caption = fallback;
        }
        // The movie number is the entry's command id, which the hover and choice handlers receive.
        m_pMenu->AddEntry(caption, n, 0, 28, 29, 0, 0, 0, 0, "");
    }
    const auto hover = MakeCallback(this, &CCanvasCultMenu::OnItemHover);
    for (int page = 0; page < m_pMenu->GetPageCount(); ++page)
        for (TButtonText* entry : m_pMenu->GetEntries(page)) entry->SetHoverCallback(&hover);

    // 6. The picture, centred on the column's height, but kept inside the 632 x 426 client area:
    // beside a short column it would rise under the bar, beside a long one sink past the bottom.
    const int a = m_pMenu->GetAddedCount() * 30 / 2;
    // Two entries give 30 - 60 = -30, raised to 0; ten give 90; twenty give 240, lowered to 186,
    // where the picture ends exactly at 426.
    const int top = std::clamp(a - 60, 0, kMovieClientHeight - kMoviePictureHeight);
    m_rcPictureReference = {60, top, 380, top + kMoviePictureHeight};
    // The anchor first yields the rectangle for Create and is moved away only afterwards, when the
    // window handle it is registered under exists.
    auto anchor = shell::MakeMenuAnchor(this, m_rcPictureReference, 5, 3);
    m_pItemPicture = std::make_unique<TPicture>();
    m_pItemPicture->Create("", shell::ApplyAnchor(*anchor), this);
    AddAnchor(m_pItemPicture->GetSafeHwnd(), std::move(anchor));
    ui::showWindow(m_pItemPicture->GetSafeHwnd(), ui::SW_SHOW);
}

void CCanvasCultMenu::OnCanvasSetActive() {
    if (m_pItemPicture) m_pItemPicture->SetResource(moviePicture(1));
}

void CCanvasCultMenu::ShowMovie(int number) {
    if (m_pItemPicture) m_pItemPicture->SetResource(moviePicture(number > 0 ? number : 1));
}

void CCanvasCultMenu::OnItemHover(void* record) {
    const auto* event = static_cast<const ButtonEvent*>(record);
    // A missing event counts as 0, which ShowMovie turns into the first movie's picture.
    ShowMovie(event ? event->commandId : 0);
}

void CCanvasCultMenu::OnMovieChosen(int number) {
    if (CMainFrame* frame = GetMainFrame()) frame->SetCulturalMovie(number != 0 ? number : 1);
    shell::PostNavigate(kIdCultural);
}

bool CCanvasCultMenu::GetRuleLine(Line& line) const {
    if (!m_pMenu || !m_pItemPicture) return false;
    Rect page;
    m_pMenu->GetPageRect(page);
    // Both rectangles must be in client coordinates before they are compared. With a picture
    // ending at 380 and a page starting at 400, the line stands at x = 390.
    page = shell::ToClient(m_hWnd, page);
    const Rect picture = shell::ChildRect(m_hWnd, m_pItemPicture->GetSafeHwnd());
    const int x = (page.left + picture.right) / 2;
    line = {x, std::min(page.top, picture.top) - 10, x, std::max(page.bottom, picture.bottom)};
    return true;
}

ui::LRESULT CCanvasCultMenu::OnChoose(int commandId) {
    OnMovieChosen(commandId);
    return 0;
}

void CCanvasCultMenu::DrawRuleLines(ui::DeviceContext& dc) {
    Line l;
    // The line has no initial values, so it is read only after GetRuleLine has returned true.
    if (GetRuleLine(l)) shell::DrawRule(dc, {l.x0, l.y0}, {l.x1, l.y1});
}
