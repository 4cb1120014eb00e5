/*
 * Estimates how deeply a page's elements and tables nest, and returns a refusal text as soon as
 * either limit is passed. One forward scan goes from '<' to '<': comments and raw text are jumped
 * over, an end tag unwinds the stack of open elements, and a start tag first closes what it
 * implicitly ends and is then pushed. The stack keeps the highest counts reached, which the scan
 * tests after each push.
 */
#include "platform/web/PageLimits.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <vector>

namespace platform::web {

namespace {

bool oneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

// These have no end tag, so pushing them would leave them open: a run of 600 br elements would
// count as 600 levels and be refused.
bool isVoid(std::string_view n) {
    return oneOf(n, {"area", "base", "basefont", "bgsound", "br", "col", "embed", "frame", "hr", "img", "input",
                     "keygen", "link", "meta", "param", "source", "track", "wbr"});
}

// Elements whose text runs to their end tag without markup.
bool isRawText(std::string_view n) { return oneOf(n, {"script", "style", "textarea", "title", "xmp", "noembed", "iframe"}); }

// Start tags that end an open paragraph.
bool closesParagraph(std::string_view n) {
    return oneOf(n, {"address", "article", "aside", "blockquote", "center", "details", "dir", "div", "dl", "fieldset",
                     "figcaption", "figure", "footer", "form", "h1", "h2", "h3", "h4", "h5", "h6", "header", "hgroup",
                     "hr", "main", "menu", "nav", "ol", "p", "pre", "section", "table", "ul", "li", "dd", "dt"});
}

// The open elements, outermost first. The table count matches the "table" entries now on the
// stack, because start and popTo adjust it with each push and pop; the two maxima do not fall when
// elements close.
class Nesting {
public:
    // Closes up to and including the nearest element named in `targets`, unless one named in
    // `boundaries` lies nearer.
    void closeNearest(std::initializer_list<std::string_view> targets, std::initializer_list<std::string_view> boundaries) {
        // Searches from the innermost element outwards. With table, tr, td open, a new tr passes
        // over td, finds tr and pops both. With ul, li, ul open, a new li meets the inner ul
        // first, so the outer item stays open.
        for (std::size_t i = open_.size(); i-- > 0;) {
            if (oneOf(open_[i], targets)) {
                popTo(i);
                return;
            }
            if (oneOf(open_[i], boundaries)) return;
        }
    }
    // Also closes whatever is still open inside the named element; a name that is not open changes
    // nothing.
    void end(std::string_view name) {
        for (std::size_t i = open_.size(); i-- > 0;)
            if (open_[i] == name) {
                popTo(i);
                return;
            }
    }
    void start(std::string name) {
        if (name == "table") ++tables_;
        open_.push_back(std::move(name));
        deepest_ = std::max(deepest_, static_cast<int>(open_.size()));
        mostTables_ = std::max(mostTables_, tables_);
    }
    int deepest() const { return deepest_; }
    int mostTables() const { return mostTables_; }

private:
    void popTo(std::size_t index) {
        while (open_.size() > index) {
            if (open_.back() == "table") --tables_;
            open_.pop_back();
        }
    }
    std::vector<std::string> open_;
    int tables_ = 0;
    int deepest_ = 0;
    int mostTables_ = 0;
};

// Only `text` is folded to lower case, so `what` must already be in lower case to match.
std::size_t findNoCase(std::string_view text, std::string_view what, std::size_t from) {
    for (std::size_t i = from; i + what.size() <= text.size(); ++i) {
        std::size_t k = 0;
        while (k < what.size() && std::tolower(static_cast<unsigned char>(text[i + k])) == what[k]) ++k;
        if (k == what.size()) return i;
    }
    return std::string_view::npos;
}

} // namespace

std::string pageBeyondLimits(std::string_view html) {
    Nesting nesting;
    std::size_t i = 0;
    const std::size_t n = html.size();
    while ((i = html.find('<', i)) != std::string_view::npos) {
        if (html.substr(i, 4) == "<!--") {
            const std::size_t end = html.find("-->", i + 4);
            i = end == std::string_view::npos ? n : end + 3;
            continue;
        }
        const bool closing = i + 1 < n && html[i + 1] == '/';
        std::size_t p = i + (closing ? 2 : 1);
        if (p >= n || !std::isalpha(static_cast<unsigned char>(html[p]))) {
            i = p; // "<!DOCTYPE", "<?", or a lone '<' in the text
            continue;
        }
        std::string name;
        while (p < n && std::isalnum(static_cast<unsigned char>(html[p])))
            name += static_cast<char>(std::tolower(static_cast<unsigned char>(html[p++])));
        // The tag ends at the first '>' outside quotes.
        char quote = 0;
        while (p < n && (quote || html[p] != '>')) {
            if (quote && html[p] == quote) quote = 0;
            else if (!quote && (html[p] == '"' || html[p] == '\'')) quote = html[p];
            ++p;
        }
        const bool selfClosed = p > 0 && p < n && html[p - 1] == '/';
        i = p;
        if (closing) {
            nesting.end(name);
            continue;
        }
        // Raw text elements are not pushed. The scan resumes at the end tag, which then finds
        // nothing to close, so a "<div>" written inside a script adds no depth.
        if (isRawText(name)) {
            const std::size_t end = findNoCase(html, "</" + name, i);
            i = end == std::string_view::npos ? n : end;
            continue;
        }
        if (closesParagraph(name)) nesting.closeNearest({"p"}, {"button", "table", "td", "th"});
        if (name == "li") nesting.closeNearest({"li"}, {"ul", "ol", "menu", "dir"});
        if (name == "dd" || name == "dt") nesting.closeNearest({"dd", "dt"}, {"dl"});
        if (name == "tr") nesting.closeNearest({"tr"}, {"table", "thead", "tbody", "tfoot"});
        if (name == "td" || name == "th") nesting.closeNearest({"td", "th"}, {"tr", "table"});
        if (name == "option") nesting.closeNearest({"option"}, {"select", "optgroup"});
        if (isVoid(name) || selfClosed) continue;
        nesting.start(std::move(name));
        // Depth 512 still passes and the 513th open element is refused; likewise 12 nested tables
        // pass and the 13th does not.
        if (nesting.deepest() > kMaxPageDepth) return "The page is nested too deeply to be shown.";
        if (nesting.mostTables() > kMaxNestedTables) return "The page nests too many tables in one another to be shown.";
    }
    return {};
}

} // namespace platform::web
