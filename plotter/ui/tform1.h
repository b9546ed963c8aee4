#pragma once

#include "model/function.h"
#include "model/plot.h"
#include "ui/plotimage.h"

#include <QLocale>
#include <QMainWindow>
#include <QPointer>
#include <QString>

#include <memory>

class QLineEdit;
class QPainter;

namespace desktop {
class Desktop;
}

namespace Ui {
class TForm1;
}

namespace plotter {

class TForm2;

/// The main window: the plot square, the function list with its coefficient fields, and the
/// characteristics of the last function built.
class TForm1 : public QMainWindow {
    Q_OBJECT
public:
    /// The decimal separator of the coefficients and of the numbers written; the program
    /// uses the user's locale, tests pass one of their own.
    explicit TForm1(desktop::Desktop &desktop,
                    const QString &decimalSeparator = QLocale::system().decimalPoint(),
                    QWidget *parent = nullptr);
    ~TForm1() override;

    /// Shows the window with its frame in the screen's top-left corner, as at start.
    void showAtStart();

    // Handlers.
    void Combo1Click();   // the function list: shows the coefficient fields the function has
    void Command1Click(); // button "Строить!"
    void Command2Click(); // button "Стереть"
    void FormPaint(QPainter &painter);
    void exitClick();    // menu item "Выход"
    void whatClick();    // menu item "Справка"
    void projClick();    // menu item "О программе"
    void mistlabClick(); // menu item "О разработчике"

    /// The characteristics written after a complete sweep, from the coefficients the build
    /// read and checked (the text of c as typed); false on a calculation error.
    bool XarPar(const Coefficients &checked);
    bool XarLine(const Coefficients &checked);
    bool XarHyper(const Coefficients &checked);

    /// The list position chosen, or kNoSelection (also after the user typed into the list).
    int32_t selectedPosition() const;
    /// The characteristics as written, lines joined by carriage returns.
    QString xarText() const { return m_xarText; }
    /// The points of the curves drawn so far.
    const QImage &plotImage() const { return m_plot.image(); }
    /// The developer box, once it has been asked for.
    TForm2 *developerBox() const { return m_form2.get(); }

protected:
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void loadStartState();
    /// Puts the frame in the screen's top-left corner; call when shown.
    void placeAtStart();
    /// Keeps the designed size where it fits the screen; where not, the client area scrolls.
    void fitToScreen();
    void comboEdited(const QString &text);
    FieldTexts fieldTexts() const;
    QLineEdit *fieldOf(Field field) const;
    void setXar(const QString &text);
    /// The focus mark of the scroll area, along the edge of the part in view.
    void paintViewFocus(QPainter &painter);
    /// Gives the plot image the client area's size at the screen's scaling.
    void syncPlotResolution();
    void badData();

    desktop::Desktop &m_desktop;
    std::unique_ptr<Ui::TForm1> m_ui;
    QString m_separator;
    PlotGeometry m_geometry;
    PlotImage m_plot;
    QString m_xarText;
    std::unique_ptr<TForm2> m_form2;
    /// The control the view was last brought to, or left at, for the focus.
    QPointer<QWidget> m_focusInView;
};

} // namespace plotter
