#include "desktop/qtdesktop.h"

#include "desktop/widgets/accessible.h"
#include "desktop/widgets/announcer.h"
#include "desktop/widgets/placement.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDialog>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QScreen>
#include <QStyle>
#include <QUrl>

#include <algorithm>

namespace desktop {
namespace {

std::optional<QStyle::StandardPixmap> iconOf(BoxKind kind)
{
    switch (kind) {
    case BoxKind::Information:
        return QStyle::SP_MessageBoxInformation;
    case BoxKind::Warning:
        return QStyle::SP_MessageBoxWarning;
    case BoxKind::Error:
        return QStyle::SP_MessageBoxCritical;
    case BoxKind::Plain:
        break;
    }
    return std::nullopt;
}

const QScreen *screenFor(const QWidget *parent)
{
    if (parent && parent->window()->screen())
        return parent->window()->screen();
    return QGuiApplication::primaryScreen();
}

// Room the window manager takes for the title bar's buttons and frame beside the title.
constexpr int kTitleBarExtra = 140;
constexpr int kScreenMargin = 16;
// The widest a line of a box's text grows before it wraps: more is hard to read.
constexpr int kReadableWidth = 600;

} // namespace

std::unique_ptr<QDialog> makeMessageBox(QWidget *parent, BoxKind kind, const QString &title,
                                        const QString &text)
{
    // A dialog of our own rather than QMessageBox: QMessageBox wraps every line wider than
    // 500 pixels, while the programs break their texts where they want them.
    auto box = std::make_unique<QDialog>(parent);
    widgets::reportAsAlert(box.get());
    box->setWindowTitle(title);
    box->setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                        Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                        Qt::MSWindowsFixedSizeDialogHint);
    auto *layout = new QGridLayout(box.get());
    layout->setContentsMargins(20, 16, 20, 12);
    layout->setHorizontalSpacing(16);
    layout->setVerticalSpacing(14);
    int iconWidth = 0;
    if (const auto icon = iconOf(kind)) {
        auto *picture = new QLabel(box.get());
        const int size =
            box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box.get());
        picture->setPixmap(box->style()->standardIcon(*icon, nullptr, box.get()).pixmap(size));
        picture->setAlignment(Qt::AlignTop);
        layout->addWidget(picture, 0, 0);
        iconWidth = size + layout->horizontalSpacing();
    }
    auto *label = new QLabel(box.get());
    label->setTextFormat(Qt::PlainText); // texts may hold what the user typed
    label->setText(text);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(label, 0, 1);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok, box.get());
    buttons->setCenterButtons(true);
    QObject::connect(buttons, &QDialogButtonBox::accepted, box.get(), &QDialog::accept);
    layout->addWidget(buttons, 1, 0, 1, 2);

    const QScreen *screen = screenFor(parent);
    const QRect area = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QMargins margins = layout->contentsMargins();
    const int maxText = std::min(kReadableWidth, area.width() - 2 * kScreenMargin - margins.left() -
                                                     margins.right() - iconWidth);
    // Lines the program broke itself stay as they are unless one is too long to read at a
    // glance or would leave the screen.
    if (label->sizeHint().width() > maxText) {
        label->setWordWrap(true);
        label->setFixedWidth(std::max(maxText, 100));
    }
    // Sized from the layout's hint, not adjustSize(), which would hold the box to two thirds of
    // the screen and cut lines the program broke itself.
    box->ensurePolished();
    const int titleWidth = box->fontMetrics().horizontalAdvance(title) + kTitleBarExtra;
    const QSize hint = box->sizeHint();
    const int width =
        std::max(hint.width(), std::min(titleWidth, area.width() - 2 * kScreenMargin));
    // Widened for its title, the box keeps its text and icon in the middle (and the button
    // row, where that is the wider).
    if (width > hint.width()) {
        const int text = std::max(label->sizeHint().width(), label->minimumWidth());
        const int content =
            std::max(iconWidth + text, hint.width() - margins.left() - margins.right());
        const int side = (width - content) / 2;
        layout->setContentsMargins(side, margins.top(), width - content - side, margins.bottom());
    }
    box->setFixedSize(width, hint.height());

    QRect frame(QPoint(), box->size());
    const QWidget *owner = parent ? parent->window() : nullptr;
    frame.moveCenter(owner && owner->isVisible() ? owner->frameGeometry().center() : area.center());
    // Never off screen, also when the parent is partly off it.
    frame.moveLeft(
        std::clamp(frame.left(), area.left(), std::max(area.left(), area.right() - frame.width())));
    frame.moveTop(
        std::clamp(frame.top(), area.top(), std::max(area.top(), area.bottom() - frame.height())));
    box->move(frame.topLeft());
    return box;
}

QtDesktop::QtDesktop(SoundPlayer player, SoundOpener opener)
    : m_player(std::move(player)), m_opener(std::move(opener))
{
}

void QtDesktop::showMessage(QWidget *parent, BoxKind kind, const QString &title,
                            const QString &text)
{
    widgets::flushAnnouncements(); // said before the box, not in its loop after it
    const std::unique_ptr<QDialog> box = makeMessageBox(parent, kind, title, text);
    // Centred again once shown and framed: until then only the client area is known, and the
    // frame is what belongs in the middle.
    const QWidget *owner = parent ? parent->window() : nullptr;
    if (owner && owner->isVisible())
        widgets::centreOnParent(box.get(), owner);
    else
        widgets::centreOnScreen(box.get());
    box->exec();
}

void QtDesktop::beep()
{
    QApplication::beep();
}

bool QtDesktop::open(QWidget *, const QString &target)
{
    const QUrl url = target.startsWith(QLatin1String("mailto:"), Qt::CaseInsensitive)
                         ? QUrl(target)
                         : QUrl::fromUserInput(target);
    return url.isValid() && QDesktopServices::openUrl(url);
}

std::optional<SoundFailure> QtDesktop::playSound(const QString &wavPath)
{
    if (!m_player)
        return SoundFailure{SoundFailure::Reason::NoDevice};
    return m_player(wavPath);
}

void QtDesktop::openSoundAhead(const QString &wavPath)
{
    if (m_opener)
        m_opener(wavPath);
}

} // namespace desktop
