// A window centred on the screen, and on the key B a message box with a long text over it: what
// the placement e2e test watches under a window manager.
#include "desktop/qtdesktop.h"
#include "desktop/widgets/placement.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace {

class Probe final : public QWidget {
public:
    explicit Probe(desktop::Desktop &desktop) : m_desktop(desktop)
    {
        setWindowTitle(QStringLiteral("Probe"));
        setFixedSize(420, 300);
    }

protected:
    void keyPressEvent(QKeyEvent *event) override
    {
        if (event->key() != Qt::Key_B)
            return QWidget::keyPressEvent(event);
        m_desktop.showMessage(this, desktop::BoxKind::Information, QStringLiteral("Box"),
                              QStringLiteral("слово ").repeated(120).trimmed());
    }

private:
    desktop::Desktop &m_desktop;
};

} // namespace

int main(int argc, char **argv)
{
    QApplication app(argc, argv);
    desktop::QtDesktop desktop;
    Probe probe(desktop);
    probe.show();
    desktop::widgets::centreOnScreen(&probe);
    return app.exec();
}
