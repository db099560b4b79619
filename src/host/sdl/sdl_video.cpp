// Drawing the machine's picture into the window.  A graphics card scales a
// texture for next to nothing, so where one is there the picture goes up as a
// texture.  Without one, a GPU renderer would be a rasteriser on the
// processor, which costs a core's worth of work, threads and tens of
// megabytes for what is a scaled copy; so the picture is then scaled here
// straight into the window's pixels, and only the rectangle that changed is
// scaled and sent to the display.
#include "host/sdl/sdl_video.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/common/renderer_choice.h"
#include "host/common/view.h"

namespace host {

namespace {

constexpr unsigned kGlRenderer = 0x1F01;  // glGetString's GL_RENDERER

// The part inside a picture of pw x ph pixels; false when none of it is.
bool clip(pc::Rect& part, int pw, int ph) {
    part.w = std::min(part.w, pw - part.x);
    part.h = std::min(part.h, ph - part.y);
    return part.x >= 0 && part.y >= 0 && part.w > 0 && part.h > 0;
}

bool is_gl_family(const char* name) { return name && std::strncmp(name, "opengl", 6) == 0; }

// The OpenGL renderer string of the context that a GL renderer just made
// current ("" when there is none).
std::string current_gl_renderer() {
    using GetString = const unsigned char* (*)(unsigned);
    if (!SDL_GL_GetCurrentContext()) return "";
    auto get = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!get) return "";
    const unsigned char* s = get(kGlRenderer);
    return s ? reinterpret_cast<const char*>(s) : "";
}

std::string driver_names() {
    std::string names = "software";
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && std::strcmp(info.name, "software") != 0) {
            names += ", ";
            names += info.name;
        }
    }
    return names;
}

int driver_index(const std::string& name) {
    for (int i = 0; i < SDL_GetNumRenderDrivers(); ++i) {
        SDL_RendererInfo info{};
        if (SDL_GetRenderDriverInfo(i, &info) == 0 && info.name && name == info.name) return i;
    }
    return -1;
}

}  // namespace

void Screen::describe_software(const std::string& why) {
    description_ = "software (the window's own pixels, only the changed part sent; " + why + ")";
}

bool Screen::open(SDL_Window* window, const std::string& requested_in, std::string& error) {
    window_ = window;
    std::string requested = requested_in == "auto" ? "" : requested_in;
    // The window library's own variable names a renderer as well.
    if (requested.empty()) {
        if (const char* env = SDL_getenv("SDL_RENDER_DRIVER"); env && *env) requested = env;
    }
    // The window's pixels are its own buffer in memory, never a texture of
    // some GPU renderer that the library might pick for it.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (requested == "software") {
        describe_software("asked for");
        return true;
    }
    if (!requested.empty()) {
        const int index = driver_index(requested);
        if (index < 0) {
            error = "no renderer called " + requested + " here (there are: " + driver_names() + ")";
            return false;
        }
        return open_renderer(index, error);
    }

    const char* video = SDL_GetCurrentVideoDriver();
    if (video && (std::strcmp(video, "dummy") == 0 || std::strcmp(video, "offscreen") == 0)) {
        describe_software(std::string("the ") + video + " display has no graphics card");
        return true;
    }
    if (const char* env = SDL_getenv("LIBGL_ALWAYS_SOFTWARE"); env && *env && std::strcmp(env, "0") != 0) {
        describe_software("LIBGL_ALWAYS_SOFTWARE is set");
        return true;
    }
    if (no_graphics_device()) {
        describe_software("no graphics device on this system");
        return true;
    }
    SDL_Renderer* r = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED);
    if (!r) {
        describe_software("no accelerated renderer");
        return true;
    }
    SDL_RendererInfo info{};
    SDL_GetRendererInfo(r, &info);
    if (is_gl_family(info.name)) {
        const std::string gl = current_gl_renderer();
        if (gl_renderer_is_software(gl)) {
            SDL_DestroyRenderer(r);
            describe_software(std::string(info.name) + " here is " + (gl.empty() ? "unnamed" : gl) +
                              ", which draws on the processor");
            return true;
        }
        description_ = std::string(info.name) + " (hardware accelerated: " + gl + ")";
    } else {
        description_ = std::string(info.name ? info.name : "?") + " (hardware accelerated)";
    }
    renderer_ = r;
    return true;
}

bool Screen::open_renderer(int index, std::string& error) {
    SDL_RendererInfo info{};
    SDL_GetRenderDriverInfo(index, &info);
    renderer_ = SDL_CreateRenderer(window_, index, 0);
    if (!renderer_) {
        error = std::string("cannot draw with ") + (info.name ? info.name : "that renderer") + ": " + SDL_GetError();
        return false;
    }
    SDL_GetRendererInfo(renderer_, &info);
    description_ = std::string(info.name ? info.name : "?") + " (asked for";
    if (is_gl_family(info.name)) {
        const std::string gl = current_gl_renderer();
        description_ += ": " + gl + (gl_renderer_is_software(gl) ? ", which draws on the processor" : "");
    }
    description_ += ")";
    return true;
}

void Screen::close() {
    if (prescaled_) SDL_DestroyTexture(prescaled_);
    prescaled_ = nullptr;
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    texture_ = nullptr;
    renderer_ = nullptr;
    surface_ = nullptr;
    window_ = nullptr;
    pending_ = false;
}

void Screen::upload(const pc::Picture& picture, pc::Rect part) {
    if (!window_ || picture.width <= 0 || picture.height <= 0 || part.w <= 0 || part.h <= 0) return;
    if (!renderer_) {
        scale_into_surface(picture, part);
        return;
    }
    if (!texture_ || texture_w_ != picture.width || texture_h_ != picture.height) {
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_STREAMING, picture.width,
                                     picture.height);
        texture_w_ = picture.width;
        texture_h_ = picture.height;
        if (!texture_) return;
        part = pc::Rect{0, 0, picture.width, picture.height};
    }
    const SDL_Rect area{part.x, part.y, part.w, part.h};
    SDL_UpdateTexture(texture_, &area, picture.rgb.data() + size_t(part.y) * size_t(picture.width) + size_t(part.x),
                      picture.width * 4);
    invalid_ = false;
    pending_ = true;
}

bool Screen::flip() {
    if (!pending_) return false;
    pending_ = false;
    if (renderer_) {
        // The view is worked out in the output's own pixels, which on a
        // high-DPI display are more than the window's points.
        int ow = 0, oh = 0;
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
        const pc::Rect v = view_in(ow, oh);
        const SDL_Rect dst{v.x, v.y, v.w, v.h};
        if (scaling() != Scaling::Sharp || !draw_sharp(dst)) {
            // A GPU's back buffer is undefined after every present: the bars
            // and the whole screen are drawn each time.
            SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
            SDL_RenderClear(renderer_);
            SDL_RenderCopy(renderer_, texture_, nullptr, &dst);
        }
        SDL_RenderPresent(renderer_);
        return true;
    }
    if (whole_window_ || !surface_) {
        SDL_UpdateWindowSurface(window_);
    } else if (!dirty_.empty()) {
        SDL_UpdateWindowSurfaceRects(window_, dirty_.data(), int(dirty_.size()));
    }
    whole_window_ = false;
    dirty_.clear();
    return true;
}

// The picture goes up by nearest pixels to the largest whole multiple that
// fits the view, and from there smoothly to the view: every line of the
// picture keeps one width, with soft edges.  False when the renderer cannot
// draw into a texture (the picture then goes up as for fit).
bool Screen::draw_sharp(const SDL_Rect& dst) {
    if (!texture_ || texture_w_ <= 0 || texture_h_ <= 0) return false;
    const int k = std::max(1, std::min(dst.w / texture_w_, dst.h / texture_h_));
    const int pw = texture_w_ * k, ph = texture_h_ * k;
    if (!prescaled_ || prescaled_w_ != pw || prescaled_h_ != ph) {
        if (prescaled_) SDL_DestroyTexture(prescaled_);
        prescaled_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_RGB888, SDL_TEXTUREACCESS_TARGET, pw, ph);
        prescaled_w_ = pw;
        prescaled_h_ = ph;
        if (!prescaled_) return false;
        SDL_SetTextureScaleMode(prescaled_, SDL_ScaleModeLinear);
    }
    SDL_SetTextureScaleMode(texture_, SDL_ScaleModeNearest);
    if (SDL_SetRenderTarget(renderer_, prescaled_) != 0) return false;
    SDL_RenderCopy(renderer_, texture_, nullptr, nullptr);
    SDL_SetRenderTarget(renderer_, nullptr);
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, prescaled_, nullptr, &dst);
    return true;
}

// The parts of one picture go to the display each on its own (the blended
// edges of sharp scaling may overlap a neighbour's, which only sends a few
// pixels twice).
void Screen::sent(const SDL_Rect& area) {
    dirty_.push_back(area);
    pending_ = true;
}

bool Screen::fetch_surface() {
    SDL_Surface* s = SDL_GetWindowSurface(window_);
    if (!s) return false;
    if (s == surface_ && !invalid_ && s->w == surface_w_ && s->h == surface_h_) return true;
    surface_ = s;
    surface_w_ = s->w;
    surface_h_ = s->h;
    // The screen's area, centred; black bars around it.
    const pc::Rect v = view_in(s->w, s->h);
    view_ = SDL_Rect{v.x, v.y, v.w, v.h};
    SDL_FillRect(s, nullptr, SDL_MapRGB(s->format, 0, 0, 0));
    map_w_ = map_h_ = 0;
    invalid_ = false;
    whole_window_ = true;
    return true;
}

void Screen::scale_into_surface(const pc::Picture& picture, pc::Rect part) {
    if (scaling() == Scaling::Sharp) {
        // Where the area is a whole multiple of the picture, sharp scaling
        // is the whole-factor prescale alone, which the nearest-pixel path
        // below draws the same and faster.
        SDL_Surface* s = SDL_GetWindowSurface(window_);
        const pc::Rect v = s ? view_in(s->w, s->h) : pc::Rect{};
        const bool whole = picture.width > 0 && picture.height > 0 && v.w % picture.width == 0 &&
                           v.h % picture.height == 0 && v.w / picture.width == v.h / picture.height;
        if (!whole) {
            sharp_into_surface(picture, part);
            return;
        }
    }
    const bool was_invalid = invalid_;
    if (!fetch_surface() || view_.w <= 0 || view_.h <= 0) return;
    const int pw = picture.width, ph = picture.height;
    if (was_invalid || map_w_ != pw || map_h_ != ph) {
        // Nearest pixel: view column X shows picture column X * pw / vw.
        columns_.resize(size_t(view_.w));
        rows_.resize(size_t(view_.h));
        for (int x = 0; x < view_.w; ++x) columns_[size_t(x)] = int(int64_t(x) * pw / view_.w);
        for (int y = 0; y < view_.h; ++y) rows_[size_t(y)] = int(int64_t(y) * ph / view_.h);
        map_w_ = pw;
        map_h_ = ph;
        part = pc::Rect{0, 0, pw, ph};
    }
    if (!clip(part, pw, ph)) return;
    // The view columns and rows whose source lies inside the part.
    auto first_of = [](int src, int view, int size) { return int((int64_t(src) * view + size - 1) / size); };
    const int x0 = first_of(part.x, view_.w, pw), x1 = first_of(part.x + part.w, view_.w, pw);
    const int y0 = first_of(part.y, view_.h, ph), y1 = first_of(part.y + part.h, view_.h, ph);
    if (x0 >= x1 || y0 >= y1) return;

    SDL_Surface* s = surface_;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    const SDL_PixelFormat* f = s->format;
    const int n = x1 - x0;
    uint8_t* base = static_cast<uint8_t*>(s->pixels);
    if (f->BytesPerPixel == 4) {
        // The picture is 0x00RRGGBB; most window formats are the same or
        // differ only in where the channels sit.
        const bool same = f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
        const uint32_t alpha = f->Amask;
        const uint8_t rs = f->Rshift, gs = f->Gshift, bs = f->Bshift;
        const int* cols = columns_.data() + x0;
        // A view a whole multiple of the picture's width, with the part
        // starting and ending on whole pixels of the picture, takes the
        // straight copies below.
        const int times = view_.w % pw == 0 ? view_.w / pw : 0;
        const int whole_times = times > 0 && x0 % times == 0 && n % times == 0 ? times : 0;
        for (int y = y0; y < y1; ++y) {
            uint32_t* dst = reinterpret_cast<uint32_t*>(base + size_t(view_.y + y) * size_t(s->pitch)) + view_.x + x0;
            if (y > y0 && rows_[size_t(y)] == rows_[size_t(y - 1)]) {
                std::memcpy(dst, reinterpret_cast<uint8_t*>(dst) - s->pitch, size_t(n) * 4);
                continue;
            }
            const uint32_t* src = picture.rgb.data() + size_t(rows_[size_t(y)]) * size_t(pw);
            if (same && whole_times == 1) {
                // The picture's own size: a straight copy.
                const uint32_t* from = src + cols[0];
                if (alpha == 0) {
                    std::memcpy(dst, from, size_t(n) * 4);
                } else {
                    for (int i = 0; i < n; ++i) dst[i] = from[i] | alpha;
                }
            } else if (same && whole_times == 2) {
                // Twice the picture's width (a window of twice 640 x 480
                // and the 640-wide modes): each pixel twice, no look-ups,
                // as one 64-bit store.
                const uint32_t* from = src + cols[0];
                for (int i = 0; i < n / 2; ++i) {
                    const uint64_t v = from[i] | alpha;
                    const uint64_t pair = v | v << 32;
                    std::memcpy(dst + 2 * i, &pair, sizeof pair);
                }
            } else if (same && whole_times == 4) {
                const uint32_t* from = src + cols[0];
                for (int i = 0; i < n / 4; ++i) {
                    const uint32_t v = from[i] | alpha;
                    dst[4 * i] = dst[4 * i + 1] = dst[4 * i + 2] = dst[4 * i + 3] = v;
                }
            } else if (same) {
                for (int i = 0; i < n; ++i) dst[i] = src[cols[i]] | alpha;
            } else {
                for (int i = 0; i < n; ++i) {
                    const uint32_t v = src[cols[i]];
                    dst[i] = ((v >> 16 & 0xFF) << rs) | ((v >> 8 & 0xFF) << gs) | ((v & 0xFF) << bs) | alpha;
                }
            }
        }
    } else {
        // Any other depth: slower, through the library's own mapping.
        for (int y = y0; y < y1; ++y) {
            const uint32_t* src = picture.rgb.data() + size_t(rows_[size_t(y)]) * size_t(pw);
            uint8_t* row = base + size_t(view_.y + y) * size_t(s->pitch);
            for (int x = x0; x < x1; ++x) {
                const uint32_t v = src[columns_[size_t(x)]];
                const uint32_t p = SDL_MapRGB(f, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
                std::memcpy(row + size_t(view_.x + x) * f->BytesPerPixel, &p, f->BytesPerPixel);
            }
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    const SDL_Rect area{view_.x + x0, view_.y + y0, n, y1 - y0};
    sent(area);
}

std::vector<ScaleTap> sharp_taps(int view, int size, int factor) {
    std::vector<ScaleTap> taps(size_t(std::max(view, 0)));
    if (view <= 0 || size <= 0) return taps;
    const int64_t k = std::max(1, factor);
    const int64_t big = int64_t(size) * k;  // the prescaled size
    for (int x = 0; x < view; ++x) {
        // The centre of view pixel x in prescaled pixels, less a half, in
        // 1/256ths: between prescaled pixels i and i + 1.
        int64_t u = ((2 * int64_t(x) + 1) * big - view) * 256 / (2 * int64_t(view));
        if (u < 0) u = 0;
        const int64_t i = std::min(u / 256, big - 1), i1 = std::min(i + 1, big - 1);
        ScaleTap& t = taps[size_t(x)];
        t.first = int(i / k);
        t.second = int(i1 / k);
        t.weight = t.first == t.second ? 0 : int(u % 256);
    }
    return taps;
}

namespace {

uint32_t blend(uint32_t a, uint32_t b, int w) {
    const uint32_t v = uint32_t(256 - w), u = uint32_t(w);
    const uint32_t rb = (((a & 0xFF00FF) * v + (b & 0xFF00FF) * u) >> 8) & 0xFF00FF;
    const uint32_t g = (((a & 0xFF00) * v + (b & 0xFF00) * u) >> 8) & 0xFF00;
    return rb | g;
}

// The view positions [first, end) whose taps reach into the picture's
// [from, to).
void reach(const std::vector<ScaleTap>& taps, int from, int to, int& first, int& end) {
    first = int(std::partition_point(taps.begin(), taps.end(), [&](const ScaleTap& t) { return t.second < from; }) -
                taps.begin());
    end = int(std::partition_point(taps.begin(), taps.end(), [&](const ScaleTap& t) { return t.first < to; }) -
              taps.begin());
}

}  // namespace

void Screen::sharp_into_surface(const pc::Picture& picture, pc::Rect part) {
    constexpr int kChunk = 32;  // view pixels looked at together
    const bool was_invalid = invalid_;
    if (!fetch_surface() || view_.w <= 0 || view_.h <= 0) return;
    const int pw = picture.width, ph = picture.height;
    if (was_invalid || map_w_ != pw || map_h_ != ph) {
        // Both directions prescale by one factor, the largest whole one at
        // which the picture fits the view.
        const int k = std::max(1, std::min(view_.w / pw, view_.h / ph));
        column_taps_ = sharp_taps(view_.w, pw, k);
        row_taps_ = sharp_taps(view_.h, ph, k);
        map_w_ = pw;
        map_h_ = ph;
        part = pc::Rect{0, 0, pw, ph};
    }
    if (!clip(part, pw, ph)) return;
    int x0, x1, y0, y1;
    reach(column_taps_, part.x, part.x + part.w, x0, x1);
    reach(row_taps_, part.y, part.y + part.h, y0, y1);
    if (x0 >= x1 || y0 >= y1) return;
    const int n = x1 - x0;
    if (row_a_.size() < size_t(n)) row_a_.resize(size_t(n));
    if (row_b_.size() < size_t(n)) row_b_.resize(size_t(n));
    if (row_out_.size() < size_t(n)) row_out_.resize(size_t(n));
    uint32_t* out = row_out_.data();
    int id_a = -1, id_b = -1;
    const ScaleTap* cols = column_taps_.data() + x0;
    auto across = [&](int r, std::vector<uint32_t>& row, int& id) {
        if (id == r) return;
        id = r;
        const uint32_t* src = picture.rgb.data() + size_t(r) * size_t(pw);
        for (int i = 0; i < n; i += kChunk) {
            // A stretch of one colour (most of the screen) is filled.
            const int end = std::min(n, i + kChunk);
            const uint32_t* from = src + cols[i].first;
            const uint32_t* to = src + cols[end - 1].second + 1;
            if (std::find_if(from, to, [&](uint32_t v) { return v != *from; }) == to) {
                std::fill(row.begin() + i, row.begin() + end, *from);
                continue;
            }
            for (int x = i; x < end; ++x) {
                const ScaleTap& t = cols[x];
                const uint32_t a = src[t.first], b = src[t.second];
                row[size_t(x)] = a == b ? a : blend(a, b, t.weight);
            }
        }
    };

    SDL_Surface* s = surface_;
    if (SDL_MUSTLOCK(s) && SDL_LockSurface(s) != 0) return;
    const SDL_PixelFormat* f = s->format;
    uint8_t* base = static_cast<uint8_t*>(s->pixels);
    const bool same = f->BytesPerPixel == 4 && f->Rmask == 0xFF0000 && f->Gmask == 0xFF00 && f->Bmask == 0xFF;
    for (int y = y0; y < y1; ++y) {
        const ScaleTap& t = row_taps_[size_t(y)];
        uint8_t* row = base + size_t(view_.y + y) * size_t(s->pitch) + size_t(view_.x + x0) * f->BytesPerPixel;
        if (y > y0) {
            // Most rows of the view repeat the one above (a whole multiple
            // shows each row of the picture several times).
            const ScaleTap& above = row_taps_[size_t(y - 1)];
            if (above.first == t.first && above.second == t.second && above.weight == t.weight) {
                std::memcpy(row, row - s->pitch, size_t(n) * f->BytesPerPixel);
                continue;
            }
        }
        if (id_a != t.first && id_b == t.first) {
            std::swap(row_a_, row_b_);
            std::swap(id_a, id_b);
        }
        across(t.first, row_a_, id_a);
        const uint32_t* line = row_a_.data();
        if (t.weight) {
            across(t.second, row_b_, id_b);
            const uint32_t* a = row_a_.data();
            const uint32_t* b = row_b_.data();
            if (same) {
                uint32_t* dst = reinterpret_cast<uint32_t*>(row);
                // Most of the screen is the same in both rows.
                for (int i = 0; i < n; i += kChunk) {
                    const int end = std::min(n, i + kChunk);
                    if (f->Amask == 0 && std::memcmp(a + i, b + i, size_t(end - i) * 4) == 0) {
                        std::memcpy(dst + i, a + i, size_t(end - i) * 4);
                        continue;
                    }
                    for (int x = i; x < end; ++x)
                        dst[x] = (a[x] == b[x] ? a[x] : blend(a[x], b[x], t.weight)) | f->Amask;
                }
                continue;
            }
            for (int i = 0; i < n; ++i) out[i] = blend(a[i], b[i], t.weight);
            line = out;
        }
        if (same && f->Amask == 0) {
            std::memcpy(row, line, size_t(n) * 4);
        } else if (same) {
            uint32_t* dst = reinterpret_cast<uint32_t*>(row);
            for (int i = 0; i < n; ++i) dst[i] = line[i] | f->Amask;
        } else if (f->BytesPerPixel == 4) {
            uint32_t* dst = reinterpret_cast<uint32_t*>(row);
            for (int i = 0; i < n; ++i) {
                const uint32_t v = line[i];
                dst[i] = ((v >> 16 & 0xFF) << f->Rshift) | ((v >> 8 & 0xFF) << f->Gshift) | ((v & 0xFF) << f->Bshift) |
                         f->Amask;
            }
        } else {
            for (int i = 0; i < n; ++i) {
                const uint32_t v = line[i];
                const uint32_t p = SDL_MapRGB(f, uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v));
                std::memcpy(row + size_t(i) * f->BytesPerPixel, &p, f->BytesPerPixel);
            }
        }
    }
    if (SDL_MUSTLOCK(s)) SDL_UnlockSurface(s);
    const SDL_Rect area{view_.x + x0, view_.y + y0, n, y1 - y0};
    sent(area);
}

void describe_video(const std::string& requested, FILE* out) {
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        std::fprintf(out, "renderer: none (cannot start the display: %s)\n", SDL_GetError());
        return;
    }
    std::fprintf(out, "display: %s\n", SDL_GetCurrentVideoDriver());
    SDL_Window* w = SDL_CreateWindow("Kestrion", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, 640, 480,
                                     SDL_WINDOW_HIDDEN);
    if (!w) {
        std::fprintf(out, "renderer: none (cannot open a window: %s)\n", SDL_GetError());
    } else {
        Screen screen;
        std::string error;
        if (screen.open(w, requested, error))
            std::fprintf(out, "renderer: %s\n", screen.description().c_str());
        else
            std::fprintf(out, "renderer: none (%s)\n", error.c_str());
        screen.close();
        SDL_DestroyWindow(w);
    }
    SDL_Quit();
}

}  // namespace host
