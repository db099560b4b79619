// How the window host tells a GPU from a rasteriser on the processor, and a
// system with a graphics device from one without.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "host/common/renderer_choice.h"

namespace {

// Checks two independent questions: whether an OpenGL renderer string names a software rasteriser,
// and whether a device directory holds a graphics device. The second is asked of a temporary
// directory, changed step by step, so the result does not depend on the machine running the test.
TEST(RendererChoice, SoftwareRasterisersAreKnownByName) {
    // "LLVM" appears in both the llvmpipe and the AMD row, so that word alone must not decide.
    const struct {
        const char* name;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Mesa X11 swrast", true},
        {"Software Rasterizer", true},
        {"Apple Software Renderer", true},
        {"Google SwiftShader", true},
        {"GDI Generic", true},
        {"", true},  // says nothing about itself
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"NVIDIA GeForce RTX 3060/PCIe/SSE2", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"Apple M1", false},
        {"virgl (Mesa)", false},
    };
    for (const auto& c : cases) EXPECT_EQ(host::gl_renderer_is_software(c.name), c.software) << c.name;
}

TEST(RendererChoice, GraphicsDevicesAreFoundUnderDev) {
    namespace fs = std::filesystem;
    char tmpl[] = "/tmp/kestrion-dev-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const fs::path dev(tmpl);
    // Ordinary files do for device nodes, since the lookup goes by name.
    auto touch = [](const fs::path& p) { std::ofstream(p).put('\n'); };
    EXPECT_TRUE(host::no_graphics_device(dev.string()));  // empty
    fs::create_directory(dev / "dri");
    touch(dev / "dri" / "by-path");
    touch(dev / "null");
    EXPECT_TRUE(host::no_graphics_device(dev.string()));  // nothing that draws
    touch(dev / "dri" / "renderD128");
    EXPECT_FALSE(host::no_graphics_device(dev.string()));
    // Each kind of device has to count by itself, so the previous one is removed first.
    fs::remove(dev / "dri" / "renderD128");
    touch(dev / "dri" / "card0");
    EXPECT_FALSE(host::no_graphics_device(dev.string()));
    fs::remove_all(dev / "dri");
    touch(dev / "nvidia0");
    EXPECT_FALSE(host::no_graphics_device(dev.string()));
    fs::remove_all(dev);
}

}  // namespace
