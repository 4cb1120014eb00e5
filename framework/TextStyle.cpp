#include "framework/TextStyle.h"

#include "framework/FrameworkApp.h"
#include "platform/ui/Bitmap.h"
#include "platform/ui/DeviceContext.h"

namespace ui = platform::ui;

namespace {

int scaledPoints(int points, bool scale) {
    if (!scale) return points;
    switch (GetLayoutMode()) {
    case 0: return points - 2;
    case 1: return points + 1;
    default: return points + 2;
    }
}

} // namespace

TTextStyle::TTextStyle(int points, const std::string& faceName, int weight, bool doubleSize, bool transparent,
                       bool italic, bool underline, bool scaleByLayout, std::uint8_t charSet)
    : m_crBack(GetAppColor("BLACK_TEXT")), m_crText(GetAppColor("WHITE_TEXT")), m_bTransparent(transparent),
      m_bDoubleSize(doubleSize), m_bItalic(italic), m_bUnderline(underline), m_bScaleByLayout(scaleByLayout),
      m_nCharSet(charSet), m_nPoints(scaledPoints(points, scaleByLayout)), m_nWeight(weight), m_strFace(faceName) {}

void TTextStyle::MakeFonts() const {
    std::call_once(m_fontsMade, [this] {
        CreateFont(&m_font, m_nPoints, m_strFace, m_nWeight, m_bItalic, m_bUnderline, m_nCharSet, &m_nLineHeight);
        CreateFont(m_bDoubleSize ? &m_doubleFont : &m_smoothFont, 2 * m_nPoints, m_strFace, m_nWeight, m_bItalic,
                   m_bUnderline, m_nCharSet);
    });
}

ui::FontPtr TTextStyle::CreateFont(ui::FontPtr* font, int points, const std::string& faceName, int weight,
                                   bool italic, bool underline, std::uint8_t charSet, int* lineHeight) {
    ui::LOGFONT lf;
    lf.lfHeight = ui::heightFromPoints(points);
    lf.lfWeight = weight;
    lf.lfItalic = italic;
    lf.lfUnderline = underline;
    lf.lfCharSet = charSet;
    lf.lfFaceName = faceName.substr(0, 31);
    ui::FontPtr made = ui::Font::create(lf);
    if (lineHeight && made) {
        ui::Bitmap scratch(1, 1);
        ui::DeviceContext dc(scratch);
        dc.selectFont(made);
        ui::Rect r{};
        dc.drawText("M", r, ui::DT_CALCRECT | ui::DT_SINGLELINE);
        *lineHeight = r.height();
    }
    if (font) *font = made;
    return made;
}
