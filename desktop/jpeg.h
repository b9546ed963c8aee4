#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

namespace desktop {

/// Decodes JPEG bytes with libjpeg into an RGB image. A damaged or foreign stream gives a
/// null image and the decoder's reason in error.
QImage decodeJpeg(const QByteArray &data, QString *error = nullptr);

} // namespace desktop
