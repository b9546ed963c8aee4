#pragma once

#include <QProxyStyle>

namespace noughts {

/// The application's style for the menu bar, with one addition: the item a keyboard user has
/// selected (after Alt, or after Escape closed its menu) is highlighted as the item of an open
/// menu is. Fusion highlights a bar item only while its menu is open, and Gridal's captions
/// carry no mnemonic to underline, so Alt and the arrows showed nothing at all. A mouse
/// pointer over the bar still shows nothing, as before.
class MenuBarStyle final : public QProxyStyle {
    Q_OBJECT
public:
    MenuBarStyle();

    void drawControl(ControlElement element, const QStyleOption *option, QPainter *painter,
                     const QWidget *widget) const override;
};

} // namespace noughts
