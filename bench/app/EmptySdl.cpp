// The start-up peer: an SDL program that opens a window as the program does (borderless, the
// renderer SDL picks, else the software one, a texture of the frame's size), presents one full
// frame and quits. It draws into a streaming texture's pixels, so that, like the program with its
// own frame and a static texture, it keeps one copy of the frame in memory. With a file named, it creates that file right after the present, the
// moment the start-up benchmark times (the program creates its frame's file there too).
//
//   bench_empty_sdl [FILE [--respond]]
//
// With --respond it stays, the screen-change peer: each click (on the button's release) is
// answered with a new full frame of another colour, until the window is closed.
#include <SDL.h>

#include <cstdio>
#include <cstring>

int main(int argc, char** argv) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        return 1;
    }
    constexpr int kWidth = 1024, kHeight = 768;
    SDL_Window* window = SDL_CreateWindow("empty", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kWidth, kHeight,
                                          SDL_WINDOW_BORDERLESS | SDL_WINDOW_RESIZABLE);
    SDL_Renderer* renderer = window ? SDL_CreateRenderer(window, -1, 0) : nullptr;
    if (window && !renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    SDL_Texture* texture = renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING,
                                                        kWidth, kHeight)
                                    : nullptr;
    int status = 1;
    Uint32 colour = 0x00C0C0C0u;
    const auto present = [&] {
        void* pixels = nullptr;
        int pitch = 0;
        if (SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0) return false;
        for (int y = 0; y < kHeight; ++y) {
            auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(pixels) + y * pitch);
            for (int x = 0; x < kWidth; ++x) row[x] = colour;
        }
        SDL_UnlockTexture(texture);
        SDL_RenderCopy(renderer, texture, nullptr, nullptr);
        SDL_RenderPresent(renderer);
        return true;
    };
    if (texture && present()) {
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
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_Quit();
    return status;
}
