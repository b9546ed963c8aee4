#pragma once

#include <QDialog>

#include <functional>

namespace desktop::widgets {

/// Shows a dialog modally and returns once it is closed. The program runs the dialog's own
/// event loop; tests answer the dialog in place instead, so nothing blocks.
using ModalRunner = std::function<void(QDialog &)>;

inline void runModal(QDialog &dialog)
{
    dialog.exec();
}

} // namespace desktop::widgets
