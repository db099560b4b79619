// mkdata DATA_DIR OUT_DIR: builds every data file of the game.
// mkdata icons DATA_DIR OUT_DIR: the browser page's icons (see icons.cpp).
// mkdata shapes pack|list|show ...: shape archives (see shapes.cpp).
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>

#include "mkdata.h"
#include "pc/machine.h"

int main(int argc, char** argv) {
    if (argc >= 2 && std::string(argv[1]) == "shapes") return mkdata::shapes_command(argc - 2, argv + 2);
    if (argc == 4 && std::string(argv[1]) == "icons") return mkdata::build_icons(argv[2], argv[3]) ? 0 : 1;
    if (argc != 3) {
        std::fprintf(stderr, "usage: mkdata DATA_DIR OUT_DIR\n       mkdata icons DATA_DIR OUT_DIR\n       mkdata shapes pack|list|show ...\n");
        return 2;
    }
    const std::string data = argv[1], out = argv[2];
    std::error_code ec;
    std::filesystem::create_directories(out, ec);
    // The picture coder takes its buffers from the PC model's heap.
    pc::start(pc::Config{}, nullptr);
    bool ok = true;
    ok = mkdata::build_font(data, out) && ok;
    ok = mkdata::build_colormap(data, out) && ok;
    ok = mkdata::build_sfx(data, out) && ok;
    ok = mkdata::build_drums(data, out) && ok;
    ok = mkdata::build_logo(data, out) && ok;
    ok = mkdata::build_title(data, out) && ok;
    ok = mkdata::build_readme(data, out) && ok;
    ok = mkdata::build_shape_fonts(data, out) && ok;
    return ok ? 0 : 1;
}
