#include "ui/tform2.h"

#include "desktop/widgets/accessible.h"
#include "desktop/widgets/placement.h"
#include "ui/fonts.h"
#include "ui/tform1.h"
#include "ui_tform2.h"

#include <QBitmap>
#include <QGuiApplication>
#include <QImage>
#include <QKeyEvent>
#include <QtMath>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdlib>

namespace phonebook {

TForm2::TForm2(TForm1 &form1)
    // A dialog's type, as X11 marks only dialogs and their kin transient for their parent.
    : QWidget(nullptr, Qt::Dialog | Qt::FramelessWindowHint), m_ui(std::make_unique<Ui::TForm2>()),
      m_form1(form1)
{
    // An alert, so that a screen reader reads its question once, as it appears: a frameless
    // window would be read as a frame and the question never spoken. An alert's labels are
    // read as its text, so the question is not given again as a description, which would be
    // read after it.
    desktop::widgets::reportAsAlert(this);
    m_ui->setupUi(this);
    // Found on the first confirmation; every later one is made alike.
    static const QString fitted = fittedCaptionRules(findChildren<QWidget *>());
    m_keyedStyle = styleSheet() + fitted;
    setStyleSheet(m_keyedStyle);
    setAttribute(Qt::WA_StyledBackground);
    // Only the main window's closing ends the program.
    setAttribute(Qt::WA_QuitOnClose, false);
    setFixedSize(size());
    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm2::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &TForm2::Button2Click);
    setTranslucent(platformComposites());
}

TForm2::~TForm2() = default;

void TForm2::Button1Click()
{
    close();
    m_form1.close();
}

void TForm2::Button2Click()
{
    close();
    m_form1.returnFromExit();
}

bool TForm2::platformComposites()
{
    if (QGuiApplication::platformName() == QLatin1String("wayland"))
        return true;
    const auto *x11 = qApp ? qApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t *connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return false;
    qsizetype screen = 0;
    if (QScreen *primary = QGuiApplication::primaryScreen())
        screen = std::max<qsizetype>(0, QGuiApplication::screens().indexOf(primary));
    const QByteArray name = "_NET_WM_CM_S" + QByteArray::number(screen);
    xcb_intern_atom_reply_t *atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, uint16_t(name.size()), name.constData()),
        nullptr);
    if (!atom)
        return false;
    bool owned = false;
    if (atom->atom != XCB_ATOM_NONE) {
        xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
            connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
        owned = owner && owner->owner != XCB_WINDOW_NONE;
        free(owner);
    }
    free(atom);
    return owned;
}

void TForm2::setTranslucent(bool translucent)
{
    m_translucent = translucent;
    setAttribute(Qt::WA_TranslucentBackground, translucent);
    setStyleSheet(translucent
                      ? m_keyedStyle + QStringLiteral("\n#Form2 { background: transparent; }")
                      : m_keyedStyle);
    clearMask();
}

void TForm2::applyColourKey()
{
    clearMask();
    if (m_translucent)
        return;
    // A window shape, as an X server without a compositor shows "transparent" pixels black.
    // Drawn once on the key and once on another colour, a pixel that changes is key or blended
    // with it; only the pixels that do not change are kept. The drawing is at the screen's
    // scale, and a pixel of the mask is kept only when every screen pixel it covers is.
    const qreal scale = devicePixelRatioF();
    const QSize device(qCeil(width() * scale), qCeil(height() * scale));
    auto drawn = [&] {
        QImage image(device, QImage::Format_RGB32);
        image.setDevicePixelRatio(scale);
        image.fill(Qt::black);
        render(&image);
        return image;
    };
    const QImage onKey = drawn();
    const QString style = styleSheet();
    setStyleSheet(style + QStringLiteral("\n#Form2 { background-color: #0000FF; }"));
    const QImage onOther = drawn();
    setStyleSheet(style);
    QImage kept(size(), QImage::Format_Mono);
    kept.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)}); // black: kept
    kept.fill(0);
    for (int y = 0; y < height(); ++y) {
        const int top = qFloor(y * scale);
        const int bottom = std::min(device.height(), qCeil((y + 1) * scale));
        for (int x = 0; x < width(); ++x) {
            const int left = qFloor(x * scale);
            const int right = std::min(device.width(), qCeil((x + 1) * scale));
            bool same = true;
            for (int dy = top; same && dy < bottom; ++dy) {
                const auto *a = reinterpret_cast<const QRgb *>(onKey.constScanLine(dy));
                const auto *b = reinterpret_cast<const QRgb *>(onOther.constScanLine(dy));
                same = std::equal(a + left, a + right, b + left);
            }
            if (same)
                kept.setPixel(x, y, 1);
        }
    }
    setMask(QBitmap::fromImage(kept));
}

void TForm2::showEvent(QShowEvent *event)
{
    applyColourKey();
    // Transient for the main window, so that the window manager keeps it above that window,
    // also above a maximised one the user clicks into meanwhile.
    if (QWindow *own = windowHandle())
        own->setTransientParent(m_form1.windowHandle());
    QWidget::showEvent(event);
    desktop::widgets::centreOnScreen(this);
}

void TForm2::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape) {
        Button2Click();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace phonebook
