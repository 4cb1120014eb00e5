#include "framework/ScreenCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <unordered_map>

#include "framework/Button.h"
#include "framework/ButtonBase.h"
#include "framework/PopupMenu.h"
#include "framework/PullDown.h"
#include "framework/ToolBar.h"
#include "platform/core/Cp1252.h"
#include "platform/core/Log.h"
#include "platform/ui/ShownText.h"
#include "platform/ui/WindowSystem.h"

namespace ui = platform::ui;

namespace framework {
namespace {

constexpr std::size_t kLongestText = 60; // bytes of a text quoted in a line, which the log keeps short
constexpr int kNear = 8;                 // steps of a channel two colours may differ by and look the same
constexpr int kButtonEdge = 4;           // a button's rim and highlight in its artwork, around its label

double linear(int channel) {
    const double v = channel / 255.0;
    return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
}

double luminance(ui::Pixel p) {
    return 0.2126 * linear(static_cast<int>((p >> 16) & 0xFF)) + 0.7152 * linear(static_cast<int>((p >> 8) & 0xFF)) +
           0.0722 * linear(static_cast<int>(p & 0xFF));
}

std::string rectText(const ui::Rect& r) {
    char out[64];
    std::snprintf(out, sizeof out, "%d,%d-%d,%d", r.left, r.top, r.right, r.bottom);
    return out;
}

std::string colourText(ui::Pixel p) {
    char out[16];
    std::snprintf(out, sizeof out, "#%06X", static_cast<unsigned>(p & 0xFFFFFF));
    return out;
}

// "contrast 2.0:1 (#INK on #GROUND)".
std::string contrastText(ui::Pixel ink, ui::Pixel ground) {
    char out[64];
    std::snprintf(out, sizeof out, "contrast %.1f:1 (%s on %s)", ContrastRatio(ink, ground), colourText(ink).c_str(),
                  colourText(ground).c_str());
    return out;
}

bool inAny(const std::vector<ui::Rect>& rects, int x, int y) {
    return std::any_of(rects.begin(), rects.end(), [&](const ui::Rect& r) { return r.contains({x, y}); });
}

// The colour most of `area` of the frame shows, leaving out the text's own colour (when known) and
// the parts `apart` (drawn in other colours): the ground the text stands on; none when nothing is left.
std::optional<ui::Pixel> groundOf(const ui::Bitmap& frame, const ui::Rect& area, std::optional<ui::Pixel> ink,
                                  const std::vector<ui::Rect>& apart) {
    const ui::Rect r = area.intersect({0, 0, frame.width(), frame.height()});
    std::unordered_map<ui::Pixel, int> counts;
    bool any = false;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (inAny(apart, x, y)) continue;
            any = true;
            const ui::Pixel p = frame.at(x, y) & 0xFFFFFF;
            if (!ink || p != (*ink & 0xFFFFFF)) ++counts[p];
        }
    if (!any) return std::nullopt;
    // Every pixel in the text's colour: the text does not stand out from its ground at all.
    std::optional<ui::Pixel> best = ink.value_or(0) & 0xFFFFFF;
    int most = 0;
    for (const auto& [colour, count] : counts)
        if (count > most || (count == most && colour < *best)) {
            best = colour;
            most = count;
        }
    return best;
}

// The pixel of `area` (outside `apart`, and other than `skip`) that stands out most from `ground`:
// the glyphs' core.
ui::Pixel coreOf(const ui::Bitmap& frame, const ui::Rect& area, ui::Pixel ground, const std::vector<ui::Rect>& apart,
                 std::optional<ui::Pixel> skip = std::nullopt) {
    const ui::Rect r = area.intersect({0, 0, frame.width(), frame.height()});
    ui::Pixel core = ground;
    double most = 1;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            if (inAny(apart, x, y)) continue;
            const ui::Pixel p = frame.at(x, y) & 0xFFFFFF;
            if (p == skip) continue;
            if (const double c = ContrastRatio(p, ground); c > most) {
                most = c;
                core = p;
            }
        }
    return core;
}

class Checker {
public:
    Checker(ui::HWND frame, std::string label) : frame_(frame), label_(std::move(label)) {
        const ui::Point o = ui::clientToScreen(frame, {0, 0});
        client_ = ui::getClientRect(frame).offset(o.x, o.y);
    }

    std::vector<std::string> Run() {
        std::vector<ui::HWND> roots{frame_};
        for (const ui::HWND top : ui::desktop().children({}))
            if (top != frame_ && ui::isWindowVisible(top)) roots.push_back(top);
        for (const ui::HWND root : roots) ui::desktop().updateWindow(root);
        picture_ = ui::desktop().composedFrame();
        // The frame's bars stand beside its screen: a control of the screen that reaches into one
        // is partly hidden by it, or hides part of it.
        for (const ui::HWND child : ui::desktop().children(frame_))
            if (ui::isWindowVisible(child) && dynamic_cast<const TToolBar*>(TWnd::FromHandle(child)))
                bars_.push_back(ui::getWindowRect(child));
        for (const ui::HWND root : roots) Visit(root, root == frame_, false);
        return std::move(lines_);
    }

private:
    void Visit(ui::HWND h, bool isFrame, bool parentOutside) {
        if (!ui::isWindowVisible(h)) return;
        const std::vector<ui::ShownText> texts = ui::shownTexts(h);
        bool outside = parentOutside;
        if (!isFrame && !parentOutside) {
            const ui::Rect r = ui::getWindowRect(h);
            const std::string text = texts.empty() ? OwnText(h) : texts.front().text;
            // A pop-up that outlived what opened it stands over a screen it does not belong to.
            if (LeftOpen(h)) Report(h, text, "pop-up left open at " + rectText(ToClient(r)) + ", what opened it gone");
            if (!r.empty() && r.intersect(client_) != r) {
                outside = true;
                Report(h, text, "outside the window: " + rectText(ToClient(r)) + " of " + rectText(ToClient(client_)));
            } else if (const std::optional<ui::Rect> bar = BarMet(h, r)) {
                outside = true;
                Report(h, text, "under a bar: " + rectText(ToClient(r)) + " meets " + rectText(ToClient(*bar)));
            } else if (const std::optional<ui::Rect> room = ClippedBy(h, r); room && texts.empty()) {
                // A text cut by its parent is found as cut; a picture would be cut without a word.
                outside = true;
                Report(h, text, "clipped by its parent: " + rectText(ToClient(r)) + " in " + rectText(ToClient(*room)));
            }
        }
        // A control already found outside the window is not reported again for the text it cuts there.
        for (const ui::ShownText& t : texts) CheckText(h, t, outside);
        if (!outside) CheckLooks(h, texts);
        for (const ui::HWND child : ui::desktop().children(h)) Visit(child, false, outside);
    }

    // A rectangle of the screen in the frame's client coordinates.
    ui::Rect ToClient(const ui::Rect& r) const { return r.offset(-client_.left, -client_.top); }

    // The client area of a child window's parent (on the screen) when the window reaches past it.
    static std::optional<ui::Rect> ClippedBy(ui::HWND h, const ui::Rect& r) {
        const ui::HWND parent = ui::getParent(h);
        if (r.empty() || !(ui::getStyle(h) & ui::WS_CHILD) || !parent || parent == ui::desktop().desktopWindow())
            return std::nullopt;
        const ui::Rect room = ui::getClientRect(parent).offset(ui::clientToScreen(parent, {0, 0}).x,
                                                               ui::clientToScreen(parent, {0, 0}).y);
        if (r.intersect(room) == r) return std::nullopt;
        return room;
    }

    // What covers `area` (on the screen) of a text `h` shows: a shown window stacked above `h` or
    // above one of its ancestors that overlaps it (a window's own children draw inside it and do
    // not cover it). A window of the same top-level window is a control laid over the text; another
    // top-level window (a box, a dialog) stands over the screen while it is open.
    struct Cover {
        ui::HWND window;
        bool sameTopLevel;
    };
    static std::optional<Cover> CoverOf(ui::HWND h, const ui::Rect& area) {
        const ui::HWND root = ui::desktop().desktopWindow();
        for (ui::HWND w = h; w && w != root;) {
            const bool child = (ui::getStyle(w) & ui::WS_CHILD) != 0;
            const ui::HWND parent = child ? ui::getParent(w) : ui::HWND{};
            const bool topLevel = !child || parent == root;
            const std::vector<ui::HWND> siblings = ui::desktop().children(topLevel ? ui::HWND{} : parent);
            auto at = std::find(siblings.begin(), siblings.end(), w);
            if (at == siblings.end()) return std::nullopt;
            for (++at; at != siblings.end(); ++at)
                if (Overlaps(*at, area)) return Cover{*at, !topLevel};
            if (topLevel) break;
            w = parent;
        }
        return std::nullopt;
    }

    // Whether `w` is a pop-up (a menu or a hint box, which stand at the desktop's own level) whose
    // opener is no longer shown: it was left over a screen it does not belong to. While its opener
    // is shown the learner has it open, and what it covers waits for it as under a box.
    static bool LeftOpen(ui::HWND w) {
        if (!(ui::getStyle(w) & ui::WS_CHILD) || ui::getParent(w) != ui::desktop().desktopWindow()) return false;
        ui::HWND opener;
        if (const auto* menu = dynamic_cast<const TPopupMenu*>(TWnd::FromHandle(w)))
            opener = menu->GetOpener();
        else if (const auto* hint = dynamic_cast<const TPullDown*>(TWnd::FromHandle(w)))
            opener = hint->GetOpener();
        return !ui::isWindowVisible(opener);
    }

    // Whether the shown window `w` draws over some of `area` (on the screen): in its shape, when it has one.
    static bool Overlaps(ui::HWND w, const ui::Rect& area) {
        if (!ui::isWindowVisible(w)) return false;
        const ui::Rect part = ui::shownWindowRect(w).intersect(area);
        if (part.empty()) return false;
        const std::optional<ui::Region> shape = ui::desktop().getWindowRgn(w);
        if (!shape) return true;
        const ui::Rect r = ui::getWindowRect(w);
        return shape->offset(r.left, r.top).intersects(part);
    }

    // The bar a control of the frame's screen reaches into; the bars themselves and the screen
    // they stand beside are not such controls.
    std::optional<ui::Rect> BarMet(ui::HWND h, const ui::Rect& r) const {
        const ui::HWND parent = ui::getParent(h);
        if (r.empty() || !parent || parent == frame_ || !ui::isSelfOrDescendant(h, frame_)) return std::nullopt;
        for (ui::HWND w = parent; w; w = ui::getParent(w))
            if (ui::getParent(w) == frame_ && dynamic_cast<const TToolBar*>(TWnd::FromHandle(w))) return std::nullopt;
        for (const ui::Rect& bar : bars_)
            if (!r.intersect(bar).empty()) return bar;
        return std::nullopt;
    }

    void CheckText(ui::HWND h, const ui::ShownText& t, bool outside) {
        if (t.text.find_first_not_of(" \t\r\n") == std::string::npos || t.needed.empty()) return;
        const ui::Point o = ui::clientToScreen(h, {0, 0});
        // What the learner can see of the room: the window's part the screen shows.
        const ui::Rect shown = ui::shownWindowRect(h).offset(-o.x, -o.y);
        const ui::Rect room = t.room.intersect(shown);
        const bool wide = t.needed.left < room.left || t.needed.right > room.right;
        const bool tall = !t.scrolls && (t.needed.top < room.top || t.needed.bottom > room.bottom);
        if (wide || tall) {
            if (!outside) Report(h, t.text, "cut: needs " + rectText(t.needed) + " in " + rectText(room));
            return;
        }
        // The ground is read from the screen where the text stands, when nothing else covers it.
        const ui::Rect area = t.needed.offset(o.x, o.y);
        if (const std::optional<Cover> cover = CoverOf(h, area)) {
            if (cover->sameTopLevel)
                Report(h, t.text, "covered by control " + std::to_string(IdOf(cover->window)) + " at " +
                                      rectText(ToClient(ui::getWindowRect(cover->window))));
            else if (LeftOpen(cover->window))
                Report(h, t.text, "covered by a pop-up left open at " +
                                      rectText(ToClient(ui::getWindowRect(cover->window))));
            return;
        }
        // Each part drawn in colours of its own (a selection) is read in them, the rest in the ink.
        std::vector<ui::Rect> runs;
        for (const ui::ShownText::Run& run : t.runs) runs.push_back(run.area.offset(o.x, o.y));
        std::string worst;
        Measure(picture_, area, t.ink, runs, worst);
        for (const ui::ShownText::Look& look : t.looks)
            if (worst.empty()) MeasureLook(area, t.ink, look, runs, worst);
        for (std::size_t i = 0; i < runs.size() && worst.empty(); ++i) {
            std::vector<ui::Rect> others = runs;
            others.erase(others.begin() + static_cast<std::ptrdiff_t>(i));
            Measure(picture_, runs[i].intersect(area), t.runs[i].ink, others, worst);
        }
        if (!worst.empty()) Report(h, t.text, worst);
    }

    // A button's other looks, which the screen shows only while the learner points at it or presses
    // it: its caption read on each, or, where the label is drawn into the artwork, the label's
    // pixels inside the button's rim against the colour most of them show.
    void CheckLooks(ui::HWND h, const std::vector<ui::ShownText>& texts) {
        auto* button = dynamic_cast<TButton*>(TWnd::FromHandle(h));
        const ui::Rect client = ui::getClientRect(h);
        if (!button || !button->IsEnabled() || client.empty()) return;
        for (const TButton::Look& look : button->Looks()) {
            // The look shown now was read from the screen with the caption.
            if (look.frame > button->GetLastFrame() || (!texts.empty() && look.frame == button->GetCurrentFrame())) continue;
            ui::Bitmap picture(client.width(), client.height());
            ui::DeviceContext dc(picture);
            button->DrawFrame(dc, client, look.frame);
            if (!button->GetCaption().empty()) button->DrawLabel(dc, button->GetShapeRegion().bounds());
            std::string what;
            for (const ui::ShownText& t : texts)
                if (what.empty()) Measure(picture, t.needed.intersect(client), t.ink, {}, what);
            // The corner outside a keyed shape shows the artwork's key colour, which is not drawn.
            const std::optional<ui::Region> shape = ui::desktop().getWindowRgn(h);
            std::optional<ui::Pixel> key;
            if (shape && !shape->contains({0, 0})) key = picture.at(0, 0) & 0xFFFFFF;
            if (texts.empty()) MeasureLabel(picture, client.inflate(-kButtonEdge, -kButtonEdge), key, what);
            if (what.empty()) continue;
            Report(h, texts.empty() ? std::string() : texts.front().text, std::string(look.name) + " look: " + what);
            return;
        }
    }

    // A label drawn into `picture` over `area`: the colour most of the area shows is its ground,
    // the pixel that stands out most its glyphs' core (the `key` colour is neither). Sets `what`
    // when the core does not read on the ground.
    static void MeasureLabel(const ui::Bitmap& picture, const ui::Rect& area, std::optional<ui::Pixel> key,
                             std::string& what) {
        const std::optional<ui::Pixel> ground = groundOf(picture, area, key, {});
        if (!ground || ground == key) return;
        const ui::Pixel core = coreOf(picture, area, *ground, {}, key);
        if (core == *ground || ContrastRatio(core, *ground) >= kLeastContrast) return;
        what = "label in its artwork: " + contrastText(core, *ground);
    }

    // Whether the text drawn in `ink` over `area` would read in the colour of another `look` on the
    // ground it stands on now. Sets `what` when not.
    void MeasureLook(const ui::Rect& area, ui::Pixel ink, const ui::ShownText::Look& look,
                     const std::vector<ui::Rect>& apart, std::string& what) const {
        const std::optional<ui::Pixel> ground = groundOf(picture_, area, ink, apart);
        if (!ground) return;
        if (ContrastRatio(look.ink, *ground) < kLeastContrast)
            what = std::string(look.name) + " look: " + contrastText(look.ink, *ground);
    }

    // Whether the text in `ink` over `area` (leaving out `apart`) reads on its ground: its colour
    // as drawn against the ground, and, since small text blends its edges into the ground, the
    // glyphs' cores must reach that colour or read well on their own. Sets `what` when not.
    static void Measure(const ui::Bitmap& picture, const ui::Rect& area, ui::Pixel ink, const std::vector<ui::Rect>& apart,
                        std::string& what) {
        const std::optional<ui::Pixel> ground = groundOf(picture, area, ink, apart);
        if (!ground) return;
        if (ContrastRatio(ink, *ground) < kLeastContrast) {
            what = contrastText(ink, *ground);
            return;
        }
        const ui::Pixel core = coreOf(picture, area, *ground, apart);
        const double shown = ContrastRatio(core, *ground);
        if (shown >= kLeastContrast || Near(core, ink)) return;
        char line[128];
        std::snprintf(line, sizeof line, "faint: contrast %.1f:1 (glyphs reach %s, not %s, on %s)", shown,
                      colourText(core).c_str(), colourText(ink).c_str(), colourText(*ground).c_str());
        what = line;
    }

    // Two colours a learner cannot tell apart: each channel within a few steps.
    static bool Near(ui::Pixel a, ui::Pixel b) {
        for (int shift : {16, 8, 0})
            if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > kNear)
                return false;
        return true;
    }

    // The text of a window that shows none: a standard control's own; the framework's own windows
    // carry only a name for their class.
    static std::string OwnText(ui::HWND h) {
        return ui::desktop().getClassName(h) == "CorvaneWindowClass" ? std::string() : ui::getWindowText(h);
    }

    // A control's id, or a button's command when it has none.
    static int IdOf(ui::HWND h) {
        const int id = static_cast<int>(ui::getDlgCtrlID(h));
        if (const auto* button = dynamic_cast<const TButtonBase*>(TWnd::FromHandle(h)); button && id == 0)
            return button->GetCommandId();
        return id;
    }

    void Report(ui::HWND h, const std::string& text, const std::string& what) {
        const int id = IdOf(h);
        std::string quoted = platform::cp1252::toUtf8(text.substr(0, kLongestText));
        for (char& c : quoted)
            if (c == '\r' || c == '\n') c = ' ';
        const std::string line =
            "Screen check: " + label_ + ": control " + std::to_string(id) + " \"" + quoted + "\": " + what;
        LogInfo("%s", line.c_str());
        lines_.push_back(line);
    }

    ui::HWND frame_;
    std::string label_;
    ui::Rect client_;
    ui::Bitmap picture_{1, 1};
    std::vector<ui::Rect> bars_; // the frame's shown bars, in screen coordinates
    std::vector<std::string> lines_;
};

bool& enabled() {
    // Read once from the environment; user-interface thread only afterwards.
    static bool on = [] {
        const char* value = std::getenv("PARLAVO_SCREEN_CHECK");
        return value && std::strcmp(value, "1") == 0;
    }();
    return on;
}

} // namespace

double ContrastRatio(ui::Pixel a, ui::Pixel b) {
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

std::vector<std::string> CheckShownControls(ui::HWND frame, const std::string& label) {
    if (!ui::isWindow(frame)) return {};
    return Checker(frame, label).Run();
}

bool ScreenCheckEnabled() { return enabled(); }

void SetScreenCheckEnabled(bool on) { enabled() = on; }

} // namespace framework
