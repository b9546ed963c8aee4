#pragma once

#include "model/fileapi.h"
#include "model/records.h"
#include "model/storage.h"

#include <QChar>
#include <QSet>
#include <QStringList>
#include <QWidget>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QFileSystemWatcher;
class QKeyEvent;
class QLineEdit;
class QPushButton;
class QProgressBar;
class QRadioButton;
class QGroupBox;
class QTimer;

namespace desktop {
class Desktop;
}

namespace Ui {
class TForm1;
class SearchPage;
class EditPage;
class HelpPage;
class OptionsPage;
} // namespace Ui

namespace phonebook {

class TForm2;

/// The main window: the menu of six radio buttons, the five pages and the timers that drive
/// page switching, the configuration poll, the progress animation and the edit page's scans.
/// Every handler is a plain public method, so tests run clicks and timer ticks themselves.
class TForm1 : public QWidget {
    Q_OBJECT
public:
    /// Runs FormCreate, so the current directory must be the program's folder by then.
    explicit TForm1(desktop::Desktop &desktop, FileApi &files = SystemFileApi(),
                    QWidget *parent = nullptr);
    ~TForm1() override;

    // Start-up, page switching, configuration poll, links.
    void FormCreate();   // start-up of the main window
    void Timer1Timer();  // page switching by the menu's selected item
    void Timer5Timer();  // configuration poll: locks the book buttons without "Config.cfg"
    void Label12Click(); // the contact e-mail address on "Справка"
    void Label13Click(); // the web address on "Справка"

    // The add page.
    void Button1Click();           // "Записать"
    void Timer2Timer();            // the progress bars of "Записать"
    bool Edit1KeyPress(QChar key); // "Фамилия"
    bool Edit2KeyPress(QChar key); // "Имя"
    bool Edit3KeyPress(QChar key); // "Отчество"
    bool Edit4KeyPress(QChar key); // "Телефон"
    bool Edit5KeyPress(QChar key); // "E-mail"
    bool Edit8KeyPress(QChar key); // "ICQ"

    // The search page.
    void Button6Click();           // "Поиск"
    bool Edit7KeyPress(QChar key); // the value searched for

    // The edit page.
    void Button7Click();            // "Найти" on "Редактирование"
    void Button9Click();            // "Далее"
    void Button10Click();           // "Назад"
    void Button8Click();            // "Сохранить"
    void Timer3Timer();             // the scan of "Найти" for the first record
    void Timer4Timer();             // the scan of "Далее" and "Назад"
    bool Edit13KeyPress(QChar key); // "Телефон" on "Редактирование"
    bool Edit15KeyPress(QChar key); // "ICQ" on "Редактирование"

    // The options page.
    void Label10Click();           // "Список"
    void Button5Click();           // "Обновить"
    void Button2Click();           // "Создать"
    void Button3Click();           // "Удалить"
    void Button4Click();           // "Сохранить настройки"
    bool Edit6KeyPress(QChar key); // "Название" of a new book

    const QString &baseFolder() const { return m_baseFolder; }
    const TConfigRecord &currentConfig() const { return m_config; }
    int lookupPosition() const { return m_lookupPosition; }
    int shownCount() const { return m_shownCount; }
    /// The lines of the search results; empty only after the page cleared them.
    QStringList memo1Lines() const;
    /// The exit confirmation, made when first asked for.
    TForm2 &form2();
    /// Builds the pages not built yet, which are otherwise built when first needed.
    void buildPages();

    /// The menu and the pages as designed: the window's size when it is not maximised.
    QSize sizeHint() const override;

    /// "Остаться" on the confirmation: "Добавить" is selected again in place of "Выход".
    void returnFromExit();

signals:
    /// The main window was closed: the program ends.
    void closed();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    using KeyFilter = bool (TForm1::*)(QChar);
    using RecordFields = std::array<QLineEdit *, kBookFieldCount>;

    // The menu's items, in order; each but the last has its page.
    static constexpr std::size_t kAddItem = 0, kSearchItem = 1, kEditItem = 2, kHelpItem = 3,
                                 kOptionsItem = 4, kExitItem = 5;

    void placePagesInScrollArea();
    /// The page of a menu item other than "Выход", built if it was not yet.
    QGroupBox *page(std::size_t item);
    /// The search, edit, help and options pages, each built when first needed: the window opens
    /// sooner without them.
    Ui::SearchPage &searchPage();
    Ui::EditPage &editPage();
    Ui::HelpPage &helpPage();
    Ui::OptionsPage &optionsPage();
    /// A page of the menu item, hidden, in the place the pages share.
    QGroupBox *addPage(std::size_t item);
    /// "Поиск" and "Найти", locked and freed together, also while their pages are unbuilt.
    void enableLookupButtons(bool enabled);
    /// Fits a page's captions and gives it what it shows only once seen; once per page.
    void preparePage(QGroupBox *page);
    void connectControls();
    void installKeyFilter(QLineEdit *edit, KeyFilter filter);
    void warn(const QString &text);
    /// The warning for a write the storage refused: its own text for a character the book
    /// cannot hold, otherwise the page's.
    void warnRefused(const StorageError &error, const QString &otherwise);
    void error(const QString &text);
    bool moveFocus(QWidget *target);

    void addMemo1Line(const QString &line);
    void clearMemo1();
    /// The lines of a text joined by '\n' in place of what the memo held.
    void showMemo1Lines(const std::string &text, std::size_t lineCount);

    void paintMenuItem(QRadioButton *item, bool selected);
    void resetEditPage();
    void watchDataFolder();
    void enableBookButtons(std::initializer_list<QPushButton *> buttons);
    bool readConfig();
    /// What the storage's last operations found on their way (an undo file set aside, a
    /// book written without one), each shown once that operation is over.
    void tellNotices();
    /// The edit page's scan: shows the next record from startIndex with the surname asked
    /// for; false while there is none (the timer looks again on its next tick).
    bool showNextMatch(std::int32_t startIndex);
    static void showRecord(const RecordFields &fields, const TBookRecord &record);
    static TBookRecord recordIn(const RecordFields &fields);
    void fillBookList();
    void showBookList(const std::vector<std::string> &names);
    /// Label9 and its accessible name; hidden while no book is in use.
    void showBookInUse(const QString &name);
    bool chooseHighlightedBook(QKeyEvent *event);

    std::unique_ptr<Ui::TForm1> m_ui;
    std::unique_ptr<Ui::SearchPage> m_search;
    std::unique_ptr<Ui::EditPage> m_edit;
    std::unique_ptr<Ui::HelpPage> m_help;
    std::unique_ptr<Ui::OptionsPage> m_options;
    desktop::Desktop &m_desktop;
    FileApi &m_files;
    std::unique_ptr<TForm2> m_form2;
    std::optional<Storage> m_storage;
    QString m_baseFolder;
    TConfigRecord m_config;
    int m_lookupPosition = 0;
    /// The record as read for the edit page, which "Сохранить" may only write over.
    TBookRecord m_shownRecord;
    int m_shownCount = 0;
    bool m_memo1Empty = false;
    bool m_watching = false;
    bool m_lookupEnabled = true;
    /// What the options page shows once built: the books listed and the book in use.
    std::optional<std::vector<std::string>> m_unbuiltBookList;
    QString m_unbuiltBookInUse;
    QSize m_designedSize;

    QTimer *m_timer1;
    QTimer *m_timer2;
    QTimer *m_timer3;
    QTimer *m_timer4;
    QTimer *m_timer5;
    QTimer *m_pathCheck;
    QFileSystemWatcher *m_watcher;
    std::array<QRadioButton *, 6> m_menu{};
    /// The pages built so far, by menu item.
    std::array<QGroupBox *, 6> m_pages{};
    std::array<QProgressBar *, 7> m_bars{};
    RecordFields m_addEdits{};
    RecordFields m_editEdits{};
    QList<std::pair<QObject *, KeyFilter>> m_keyFilters;
    QSet<QGroupBox *> m_unprepared;
};

} // namespace phonebook
