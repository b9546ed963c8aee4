#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TForm2;
}

namespace desktop {
class Desktop;
}

namespace noughts {

/// The about box: who made the program, the maker's mail and web links.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(desktop::Desktop &desktop, QWidget *parent = nullptr);
    ~TForm2() override;

    void Button1Click(); // button "Всё понял"
    void Label1Click();  // link label "e-mail: …"
    void Label2Click();  // link label "Сайт: …"

private:
    std::unique_ptr<Ui::TForm2> m_ui;
    desktop::Desktop &m_desktop;
};

} // namespace noughts
