// What the window host needs to know to choose how it draws: whether an
// OpenGL implementation is a rasteriser that runs on the processor, and
// whether the system has a graphics device at all.  Free of SDL so that the
// rules can be tested on their own.
#pragma once

#include <string>

namespace host {

// True when `gl_renderer` (the OpenGL renderer string) names an
// implementation that draws on the processor.  Drawing through it costs far
// more than copying pixels into the window directly.
bool gl_renderer_is_software(const std::string& gl_renderer);

// True when `dev_dir` (normally /dev) holds no device through which a
// graphics card could accelerate drawing (DRM nodes, NVIDIA's nodes).  Only
// meaningful on Linux; elsewhere the answer is false.
bool no_graphics_device(const std::string& dev_dir = "/dev");

}  // namespace host
