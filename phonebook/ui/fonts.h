#pragma once

namespace phonebook {

/// Dialmir's faces are Windows fonts; the nearest free faces stand in for them. Idempotent.
void substituteFonts();

} // namespace phonebook
