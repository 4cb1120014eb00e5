// The program's text styles 10 to 57.
#include "framework/NamedValueTable.h"
#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "shell/MainApp.h"

namespace {

struct StyleRow {
    std::uint16_t id;
    int points;
    int weight;
    bool smoothed;
    bool transparent;
    bool underline;
    bool scaled;
    const char* text;
    const char* back; // null: the style's default background
};

constexpr const char* Y = "YELLOW_FLYOVER_TEXT";
constexpr const char* W = "WHITE_TEXT";
constexpr const char* B = "BLACK_TEXT";
constexpr const char* T = "TEAL_TEXT";
constexpr const char* R = "RED_FLYOVER_TEXT";
constexpr const char* N = "TAN";
constexpr const char* D = "DISABLED_TEXT";
// The credits' lines, in their own colour where the course gives one: the palettes' credits ramp
// runs to it, so it stays apart from the hover colour, which must be dark on the light grounds.
constexpr const char* C = "CREDITS_TEXT";

const StyleRow kStyles[] = {
    {10, 18, 400, true, true, false, true, Y, nullptr},  {11, 22, 400, true, true, false, true, Y, nullptr},
    {12, 12, 400, true, true, false, true, W, nullptr},  {13, 12, 400, true, true, false, true, Y, nullptr},
    {14, 16, 400, true, true, false, true, W, nullptr},  {15, 11, 400, true, false, false, false, T, W},
    {16, 11, 400, true, true, false, false, W, T},       {17, 11, 400, true, true, false, false, W, T},
    {18, 11, 400, true, true, false, false, D, T},       {19, 20, 400, true, true, false, false, W, T},
    {20, 12, 400, true, true, false, false, B, N},       {21, 20, 400, true, true, false, false, B, N},
    // 22, the lesson bar's selected section: white would not read on the bar's tan (1.6:1).
    {22, 11, 400, true, true, false, false, "BLUE", N},  {23, 11, 400, true, true, false, false, R, N},
    {24, 11, 400, true, true, false, false, B, N},       {25, 20, 400, true, true, false, true, B, nullptr},
    {26, 20, 400, true, true, false, true, R, nullptr},  {27, 10, 400, true, true, false, true, B, nullptr},
    {28, 14, 400, true, true, false, true, B, nullptr},  {29, 14, 400, true, true, false, true, R, nullptr},
    {30, 10, 400, true, true, false, true, R, nullptr},  {31, 10, 400, true, true, false, true, W, nullptr},
    {32, 10, 400, true, true, false, true, B, nullptr},  {33, 12, 400, true, true, false, true, B, nullptr},
    // 34 and 45, the hover looks of the pronunciation pages' buttons and the chapter lists, take the
    // hover colour of the other text buttons: RED, bright enough for the meters' bars on black, would
    // not read on the pinks and tans they stand on (3.3:1).
    {34, 12, 400, true, true, false, true, R, nullptr},  {35, 12, 400, true, true, false, true, B, nullptr},
    // 37 and 38, the lit states of the simulations' bar cells, stand on the bars' dark teal, where
    // red would not read (2.7:1): lit in yellow, they still stand out from the white unlit cells.
    {36, 12, 400, true, true, false, true, B, nullptr},  {37, 12, 400, true, true, false, false, Y, nullptr},
    {38, 16, 400, true, true, false, false, Y, nullptr}, {39, 10, 0, true, true, false, false, B, W},
    {40, 10, 0, true, true, true, false, R, nullptr},    {41, 12, 400, true, true, false, false, W, nullptr},
    {42, 12, 400, true, true, false, false, Y, nullptr}, {43, 20, 400, true, true, false, false, B, nullptr},
    {44, 13, 400, true, true, false, true, B, nullptr},  {45, 13, 400, true, true, false, true, R, nullptr},
    {46, 12, 400, true, true, false, false, B, nullptr}, {47, 12, 400, true, true, false, false, R, nullptr},
    {48, 14, 800, true, true, false, false, B, nullptr}, {49, 10, 400, false, true, false, true, B, W},
    {50, 12, 400, false, false, true, true, W, T},       {51, 12, 400, false, false, true, true, W, T},
    {52, 10, 400, true, true, false, false, B, W},       {53, 10, 400, true, true, false, false, R, W},
    {54, 10, 400, true, true, false, false, B, W},       {55, 10, 400, true, true, false, false, W, "BLUE"},
    {56, 20, 400, true, true, false, true, C, nullptr},  {57, 12, 400, true, true, false, true, C, nullptr},
};

} // namespace

void CMainApp::InitTextStyles() {
    TTextManager* text = GetTextManager();
    if (!text) return;
    NamedValueTable* variables = GetAppVariables();
    for (const StyleRow& row : kStyles) {
        const char* colour = row.text == C && variables && !variables->Find(C) ? R : row.text;
        auto style = std::make_unique<TTextStyle>(row.points, "Arial", row.weight, row.smoothed, row.transparent,
                                                  false, row.underline, row.scaled, 0);
        style->SetTextColor(GetAppColor(colour));
        if (row.back) style->SetBackColor(GetAppColor(row.back));
        text->AddStyle(std::move(style), row.id);
    }
}
