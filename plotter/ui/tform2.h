#pragma once

#include <QWidget>

#include <memory>

class QKeyEvent;

namespace Ui {
class TForm2;
}

namespace plotter {

/// The developer box: five labels, shown without blocking the main window.
class TForm2 : public QWidget {
    Q_OBJECT
public:
    explicit TForm2(QWidget *parent = nullptr);
    ~TForm2() override;

protected:
    /// Escape or Return closes the box, which has no button to press.
    void keyPressEvent(QKeyEvent *event) override;

private:
    std::unique_ptr<Ui::TForm2> m_ui;
};

} // namespace plotter
