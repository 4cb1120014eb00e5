#pragma once
// The vocabulary pages of a basic-course lesson: the drill screen with three fixed pages (Words,
// Expressions, Expanded) filled by the words' list kind, with heading rows; a speech context per page
// from the chapter's grammar; the note shown; the palette from the first word's picture; the pages
// filled again at every visit, so a chapter change shows the new chapter's words.
#include <string>

#include "lessons/CCanvasBasicVoc.h"

class CBasicVoc : public CCanvasBasicVoc {
public:
    static constexpr int kPages = 3;

    CBasicVoc();

    void LoadPalette() override;
    void OnCanvasSetActive() override;
    void BuildNavSections() override;
    void SetSRContext(int section) override;
    void InitBase() override;

    const std::string& GetGrammar() const { return m_strGrammar; }
    const std::string& GetPalettePicture() const { return m_strPalettePicture; }
    // The speech context given to the record control last.
    const std::string& GetContextName() const { return m_strContext; }
    // The context name of a page: the grammar name and "a", "b" or "c".
    static std::string ContextName(const std::string& grammar, int page);

protected:
    void SelectFirstWords();

    std::string m_strGrammar;
    std::string m_strContext;
    std::string m_strPalettePicture;
    // The picture whose palette the screen took last.
    std::string m_strLoadedPalette;
    bool m_bPaletteLoaded = false;
};
