// The start-up peer: an SDL program that opens a window as the program does (borderless) and
// presents as it does: a frame of its own in memory, copied into the window's surface (no renderer,
// no texture; the surface lies in memory shared with the display). It presents one full frame and
// quits. With a file named, it creates that file right after the present, the moment the start-up
// benchmark times (the program creates its frame's file there too).
//
//   bench_empty_sdl [FILE [--respond]]
//
// With --respond it stays, the screen-change peer: each click (on the button's release) is
// answered with a new full frame of another colour, until the window is closed.
#include <SDL.h>

#include <cstdio>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    constexpr int kWidth = 1024, kHeight = 768;
    SDL_Window* window = SDL_CreateWindow("empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
    // As the program asks: the window's surface itself, not one that SDL presents through a renderer.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    std::vector<Uint32> frame(static_cast<std::size_t>(kWidth) * kHeight);
    int status = 1;
    Uint32 colour = 0x00C0C0C0u;
    const auto present = [&] {
        SDL_Surface* surface = window ? SDL_GetWindowSurface(window) : nullptr;
        if (!surface) return false;
        for (Uint32& pixel : frame) pixel = colour;
        SDL_Surface* source = SDL_CreateRGBSurfaceWithFormatFrom(frame.data(), kWidth, kHeight, 32, kWidth * 4,
                                                                 SDL_PIXELFORMAT_RGB888);
        if (!source) return false;
        SDL_BlitSurface(source, nullptr, surface, nullptr);
        SDL_FreeSurface(source);
        return SDL_UpdateWindowSurface(window) == 0;
    };
    if (present()) {
        status = 0;
        if (argc > 1) {
            if (std::FILE* presented = std::fopen(argv[1], "w")) {
                std::fclose(presented);
            } else {
                status = 1;
            }
        }
    }
    const bool respond = status == 0 && argc > 2 && std::strcmp(argv[2], "--respond") == 0;
    for (SDL_Event event; respond && SDL_WaitEvent(&event) && event.type != SDL_QUIT;) {
        if (event.type == SDL_MOUSEBUTTONUP) {
            colour = colour == 0x00C0C0C0u ? 0x00203040u : 0x00C0C0C0u;
            present();
        }
    }
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
