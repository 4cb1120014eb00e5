#pragma once
// What the theater, introduction and tour tests share: the movie window that plays nothing and keeps
// what it was asked, the program's texts and colours, and the artwork the screens draw.
#include <string>
#include <vector>

#include "framework/TextManager.h"
#include "framework/TextStyle.h"
#include "tests/lessons/RecordingMovie.h"
#include "tests/shell/ShellFixture.h"

namespace theatertest {

using TheaterMovie = lessontest::RecordingMovie;

inline const char* kVariables = "LanguagePrefix = \"EN\"\n"
                                "WHITE_BACKGROUND = RGB(255, 255, 255)\n"
                                "BLACK = RGB(0, 0, 0)\n"
                                "WHITE = RGB(255, 255, 255)\n"
                                "TEXT = \"TEXTO\"\nTRANSLATION = \"TRADUCCION\"\n"
                                "PLAY = \"REPRODUCIR\"\nPAUSE = \"PAUSA\"\nSTOP = \"PARAR\"\n"
                                "CCanvasTour = \"Recorrido\"\nCCanvasTour1 = \"Orientacion\"\n"
                                "CCanvasTour2 = \"Segundo recorrido\"\n"
                                "INTRODUCTION_MAINFRM = \"Introduccion\"\n";

inline void Artwork(resources::LibraryWriter& w) {
    int id = 100;
    for (const char* name : {"ANI_FLEX2", "ANI_ARROW_LEFT", "ANI_ARROW_RIGHT", "ANI_LIGHT", "ANI_PANEL"})
        shell_test::AddArtwork(w, name, id++, 30, 30, 40, 4);
    shell_test::AddArtwork(w, "ANI_TOUR", id++, 60, 40, 50);
    for (const char* name : {"ANI_MOVIE_PALETTE_ENCM01", "ANI_MOVIE_PALETTE_TOUR", "ANI_INTRO50"})
        shell_test::AddArtwork(w, name, id++, 4, 4, 5);
    shell_test::AddArtwork(w, "BCK_BASIC", id++, 8, 8, 10, 1, RES_BACKDROP);
}

// The text styles the screens name.
inline void AddStyles(TFrameworkApp& app) {
    for (std::uint16_t style : {1, 12, 13, 28, 33})
        app.GetTextManager()->AddStyle(std::make_unique<TTextStyle>(9, "Arial", 400, false, true, false, false, false),
                                       style);
}

} // namespace theatertest
