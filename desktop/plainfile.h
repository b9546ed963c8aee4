#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace desktop {

/// Why readPlainFile read nothing.
enum class PlainFileFailure {
    Missing,        // no such file
    CannotOpen,     // exists but cannot be opened or looked at
    NotRegularFile, // a folder, FIFO, device ...: never read, so it cannot block
    TooLarge,       // more than the caller takes
};

/// Reads a regular file of at most maxBytes whole. It is opened without blocking, so that a
/// FIFO or a link to a device put in its place is refused by its type instead of hanging the
/// open or flooding the memory. A file cut meanwhile gives what could be read.
std::optional<PlainFileFailure> readPlainFile(const QString &path, qint64 maxBytes,
                                              QByteArray &bytes);

} // namespace desktop
