#pragma once

#include <QByteArray>
#include <QImage>

namespace noughts {

/// Decodes a device-independent bitmap stored without its file header (as program
/// resources keep them). Returns a null image when the data is not such a bitmap.
QImage decodeBareDib(const QByteArray &dib);

} // namespace noughts
