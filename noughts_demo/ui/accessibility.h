#pragma once

namespace noughts_demo {

/// Lets a screen reader know the two windows as windows: a plain QWidget subclass would be
/// reported as a mere client area.
void installAccessibility();

} // namespace noughts_demo
