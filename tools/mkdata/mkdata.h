// The data builder's pieces.  Each builder reads its source from the data
// directory and writes one or more game files, whole, into the output
// directory (written beside the name, then renamed over it).  Each returns
// false after printing a message to standard error.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/machine.h"

namespace mkdata {

// Writes `bytes` to `path` through a temporary file beside it and a rename.
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
bool read_text(const std::string& path, std::string& out);

bool build_font(const std::string& data_dir, const std::string& out_dir);      // ksnf4.f
bool build_colormap(const std::string& data_dir, const std::string& out_dir);  // ksncolor.xxx
bool build_sfx(const std::string& data_dir, const std::string& out_dir);       // ksnsfx.dbo/.dbk
bool build_drums(const std::string& data_dir, const std::string& out_dir);     // drum kit, demo.drl
bool build_logo(const std::string& data_dir, const std::string& out_dir);      // lumo.lcr
bool build_title(const std::string& data_dir, const std::string& out_dir);     // ksnttl.lcr
bool build_readme(const std::string& data_dir, const std::string& out_dir);    // readme.ksn

// The title picture's pieces: the drawing made from its source text (pixels
// row after row and the 768-byte palette), and a picture in the
// line-compressed form.  The coder needs the PC model's heap: a machine must
// have been started.
bool draw_title(const std::string& text, std::vector<uint8_t>& pixels, std::vector<uint8_t>& palette);
std::vector<uint8_t> lcr_encode(int w, int h, const std::vector<uint8_t>& pixels,
                                const std::vector<uint8_t>& palette);
// The widest line the help text may have.
constexpr int kReadmeColumns = 78;

// One sound recipe of the effects' kind (without an effect number or name)
// as unsigned 8-bit samples at 22050 Hz.  `file` names it in messages.
bool synthesise_recipe(const std::string& file, const std::string& text, std::vector<uint8_t>& out);

// Shape archives from readable sources of 16-colour bitmaps (see shapes.cpp).
struct ShapeSource {
    std::string name;
    int num = 0;    // @-number
    int code = -1;  // character of a font glyph, -1 for none
    int w = 0, h = 0;
    std::vector<uint8_t> pixels;
};
struct ShapeSet {
    bool hotspot = false;
    std::vector<ShapeSource> shapes;
};
// Adds the shapes of one source to `set`; `src` names it in messages.
bool parse_shapes(const std::string& src, const std::string& text, ShapeSet& set);
// The .gsk index and the .gso data of an archive of `set`.
void encode_archive(const ShapeSet& set, std::vector<uint8_t>& gsk, std::vector<uint8_t>& gso);
// OUT.gsk and OUT.gso from the sources.
bool pack_shapes(const std::string& out_base, const std::vector<std::string>& sources);
// A .ktf font of the glyphs of `set` (shapes with a character code),
// proportional, each glyph's pixels as quoted rows.
std::string ktf_of(const ShapeSet& set, const std::string& title, int cell_w, int cell_h);
// The sample fonts: ksnbold.fnt/.gsk/.gso and ksnthin.ktf.
bool build_shape_fonts(const std::string& data_dir, const std::string& out_dir);

// The browser page's icons: one picture for every size line of the source
// (data/icons/icons.txt), and build_icons writes them as kestrion-SIZE.png.
bool draw_icons(const std::string& text, std::vector<pc::Picture>& icons);
bool build_icons(const std::string& data_dir, const std::string& out_dir);
// "mkdata shapes ...": pack, list or show (arguments after "shapes").
int shapes_command(int argc, char** argv);

}  // namespace mkdata
