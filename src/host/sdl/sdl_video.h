// How the window host draws the machine's picture into its window: through
// a hardware-accelerated renderer (a texture scaled by the graphics card), or,
// where there is none or the only one draws on the processor, straight into
// the window's own pixels, scaling and sending only the part that changed.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "pc/machine.h"

namespace host {

class Screen {
public:
    // Chooses how to draw into `window`.  `requested` is "" or "auto" (the
    // host chooses), "software" (the window's pixels), or the name of one of
    // the window library's renderers.  False, with `error` set, when the
    // requested one cannot be had.
    bool open(SDL_Window* window, const std::string& requested, std::string& error);
    void close();

    // What is drawing, for --verbose: "software (...)" or the renderer's name.
    const std::string& description() const { return description_; }
    bool software() const { return !renderer_; }

    // The first half of showing a frame: the part `part` of `picture`
    // (of any of the modes' sizes) goes into the window's buffer, scaled to
    // fill the largest 4:3 area of the window.
    void upload(const pc::Picture& picture, pc::Rect part);
    // The second half: what was uploaded goes on the screen.  False when
    // nothing was waiting.
    bool flip();
    // The window changed (size, exposure, fullscreen): the next upload must
    // be the whole picture, and the bars around it are drawn again.
    void invalidate() { invalid_ = true; }
    bool invalid() const { return invalid_; }
    // Whole multiples of 640 x 480 (the default) or the largest 4:3 area.
    void set_fit(bool fit) {
        fit_ = fit;
        invalid_ = true;
    }

private:
    bool open_renderer(int index, std::string& error);
    void describe_software(const std::string& why);
    // Software path.
    bool fetch_surface();
    void scale_into_surface(const pc::Picture& picture, pc::Rect part);

    SDL_Window* window_ = nullptr;
    std::string description_;
    bool pending_ = false;
    bool invalid_ = true;
    bool fit_ = false;

    // Accelerated path.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_w_ = 0, texture_h_ = 0;

    // Software path: the window's own pixels.
    SDL_Surface* surface_ = nullptr;
    int surface_w_ = 0, surface_h_ = 0;
    bool cleared_ = false;       // the bars around the screen are drawn
    SDL_Rect view_{0, 0, 0, 0};  // the 4:3 area inside the window
    int map_w_ = 0, map_h_ = 0;  // the picture size that columns_ / rows_ were made for
    std::vector<int> columns_;   // source column of each column of view_
    std::vector<int> rows_;      // source row of each row of view_
    std::vector<SDL_Rect> dirty_;  // window areas written since the last flip
    bool whole_window_ = false;   // the next flip sends the whole window
};

// For --version --verbose: opens a hidden window, chooses as a run would,
// and writes what it chose to `out`.
void describe_video(const std::string& requested, FILE* out);

}  // namespace host
