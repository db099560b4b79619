// How the window host draws the machine's picture into its window: through
// a hardware-accelerated renderer (a texture scaled by the graphics card), or,
// where there is none or the only one draws on the processor, straight into
// the window's own pixels, scaling and sending only the part that changed.
#pragma once

#include <SDL.h>

#include <string>
#include <vector>

#include "host/common/options.h"
#include "host/common/view.h"
#include "pc/machine.h"

namespace host {

// Sharp scaling: a column or row of the view lies between two of the
// picture's, with the weight (0 .. 256) of the second.
struct ScaleTap {
    int first, second, weight;
};
// The taps of `view` positions over `size` pixels of the picture, prescaled
// by the whole `factor` and then scaled linearly to `view`.
std::vector<ScaleTap> sharp_taps(int view, int size, int factor);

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
    // The second half, at a later PC call: what was uploaded goes on the
    // screen.  False when nothing was waiting.
    bool flip();
    bool flip_pending() const { return pending_; }
    // The window changed (size, exposure, fullscreen): the next upload must
    // be the whole picture, and the bars around it are drawn again.
    void invalidate() { invalid_ = true; }
    bool invalid() const { return invalid_; }
    // How the picture fills the window (Auto by whether it is fullscreen).
    void set_scaling(Scaling scaling) {
        scaling_ = scaling;
        invalid_ = true;
    }
    void set_fullscreen(bool on) {
        fullscreen_ = on;
        invalid_ = true;
    }
    Scaling scaling() const { return scaling_in_use(scaling_, fullscreen_); }

private:
    bool open_renderer(int index, std::string& error);
    void describe_software(const std::string& why);
    // Software path.
    bool fetch_surface();
    // `area` of the window was written: it goes up at the next flip.
    void sent(const SDL_Rect& area);
    void scale_into_surface(const pc::Picture& picture, pc::Rect part);
    void sharp_into_surface(const pc::Picture& picture, pc::Rect part);
    // The window's area for the screen, in a window of `w` x `h` pixels.
    pc::Rect view_in(int w, int h) const { return screen_view(w, h, scaling() != Scaling::Integer); }
    // Accelerated sharp scaling: the prescaled picture.
    bool draw_sharp(const SDL_Rect& dst);

    SDL_Window* window_ = nullptr;
    std::string description_;
    bool pending_ = false;
    bool invalid_ = true;
    Scaling scaling_ = Scaling::Auto;
    bool fullscreen_ = false;

    // Accelerated path.
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int texture_w_ = 0, texture_h_ = 0;
    SDL_Texture* prescaled_ = nullptr;  // sharp: the picture at a whole multiple
    int prescaled_w_ = 0, prescaled_h_ = 0;

    // Software path: the window's own pixels.
    SDL_Surface* surface_ = nullptr;
    int surface_w_ = 0, surface_h_ = 0;
    bool cleared_ = false;       // the bars around the screen are drawn
    SDL_Rect view_{0, 0, 0, 0};  // the 4:3 area inside the window
    int map_w_ = 0, map_h_ = 0;  // the picture size that columns_ / rows_ were made for
    std::vector<int> columns_;   // source column of each column of view_
    std::vector<int> rows_;      // source row of each row of view_
    std::vector<ScaleTap> column_taps_, row_taps_;  // sharp
    std::vector<uint32_t> row_a_, row_b_;  // source rows scaled across, for the blend of rows
    std::vector<uint32_t> row_out_;        // a blended row in another pixel format
    SDL_Rect dirty_{0, 0, 0, 0};  // window area written since the last flip
    bool whole_window_ = false;   // the next flip sends the whole window
};

// For --version --verbose: opens a hidden window, chooses as a run would,
// and writes what it chose to `out`.
void describe_video(const std::string& requested, FILE* out);

}  // namespace host
