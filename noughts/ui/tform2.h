#pragma once

#include "ui_tform2.h"

#include <QDialog>

namespace desktop {
class Desktop;
}

namespace noughts {

/// The about box: who made the program, the maker's mail and web links.
class TForm2 : public QDialog, public Ui::TForm2 {
    Q_OBJECT
public:
    explicit TForm2(desktop::Desktop &desktop, QWidget *parent = nullptr);

    void Button1Click();
    void Label1Click();
    void Label2Click();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    desktop::Desktop &m_desktop;
};

} // namespace noughts
