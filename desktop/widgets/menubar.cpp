#include "desktop/widgets/menubar.h"

#include <QApplication>
#include <QMenuBar>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

namespace desktop::widgets {
namespace {

class MenuBarStyle final : public QProxyStyle {
public:
    MenuBarStyle() : QProxyStyle(QApplication::style()->name()) {}

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override
    {
        // The bar takes the focus only in its keyboard mode; the mouse never gives it the focus.
        const auto *item = qstyleoption_cast<const QStyleOptionMenuItem *>(option);
        if (element == CE_MenuBarItem && item && (item->state & State_Selected) &&
            qobject_cast<const QMenuBar *>(widget) && widget->hasFocus()) {
            QStyleOptionMenuItem selected = *item;
            selected.state |= State_Sunken;
            QProxyStyle::drawControl(element, &selected, painter, widget);
            return;
        }
        QProxyStyle::drawControl(element, option, painter, widget);
    }
};

} // namespace

void showKeyboardSelection(QMenuBar *bar)
{
    auto *style = new MenuBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
}

} // namespace desktop::widgets
