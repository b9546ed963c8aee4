#pragma once

#include <cstdint>
#include <span>

namespace noughts_demo {

/// Whether a Windows bitmap file holds all the pixel data its headers announce. Image readers
/// accept a file cut short and fill the rows it lacks with whatever they find, so a cut
/// picture would show garbage instead of being refused.
bool bitmapIsComplete(std::span<const std::uint8_t> file);

} // namespace noughts_demo
