#pragma once

// The program's own pictures, compiled in under ":/noughts/".
namespace noughts::resources {

inline constexpr char kCrossPicture[] = ":/noughts/KREST";
inline constexpr char kNoughtPicture[] = ":/noughts/NOLIK";
inline constexpr char kIcon[] = ":/noughts/icon.ico";

} // namespace noughts::resources
