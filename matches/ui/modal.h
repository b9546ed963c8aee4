#pragma once

#include <functional>

class QDialog;

namespace matches {

/// Shows a dialog modally and returns once it is closed. The program runs the dialog's own
/// event loop; tests answer the dialog in place instead, so nothing blocks.
using ModalRunner = std::function<void(QDialog &)>;

} // namespace matches
