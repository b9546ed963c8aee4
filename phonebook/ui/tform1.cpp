#include "ui/tform1.h"

#include "desktop/desktop.h"
#include "desktop/widgets/accessible.h"
#include "desktop/widgets/memo.h"
#include "desktop/widgets/linklabel.h"
#include "desktop/widgets/placement.h"
#include "desktop/widgets/timers.h"
#include "ui/fitcache.h"
#include "ui/fonts.h"
#include "ui/keys.h"
#include "ui/maximise.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tform2.h"
#include "ui/utf8.h"
#include "ui_editpage.h"
#include "ui_helppage.h"
#include "ui_optionspage.h"
#include "ui_searchpage.h"
#include "ui_tform1.h"

#include "model/cp1251.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QApplication>
#include <QBuffer>
#include <QByteArray>
#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QIcon>
#include <QImage>
#include <QImageReader>
#include <QKeyEvent>
#include <QPixmap>
#include <QScrollArea>
#include <QStyle>
#include <QTimer>

namespace phonebook {
namespace {

// An icon is a few kilobytes; anything near this is no icon.
constexpr std::int64_t kMaxIconBytes = 16 << 20;

// A path as the user reads it: each part shown as UTF-8, or as Windows-1251 where it is not.
QString shownPath(const std::string &path)
{
    const auto slash = path.rfind('/');
    if (slash == std::string::npos)
        return qs(FileNameText(path));
    return qs(FileNameText(path.substr(0, slash))) + QLatin1Char('/') +
           qs(FileNameText(path.substr(slash + 1)));
}

// Where the icon and the start-up sound lie.
QString dataFolderOf(const QString &baseFolder)
{
    return baseFolder + QStringLiteral("/Data/");
}

} // namespace

using desktop::widgets::arm;

TForm1::TForm1(desktop::Desktop &desktop, FileApi &files, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TForm1>()), m_desktop(desktop), m_files(files)
{
    // Opened while the form is built; FormCreate plays it.
    m_desktop.openSoundAhead(dataFolderOf(QDir::currentPath()) + resources::kSoundFile);
    substituteFonts();
    desktop::widgets::reportAsWindow(this);
    m_ui->setupUi(this);
    setWindowTitle(texts::kAppTitle);
    m_unprepared = {m_ui->GroupBox1, m_ui->GroupBox2};

    // Placed before any control is polished, which a move into the page area would repeat.
    placePagesInScrollArea();
    // The menu and the add page are what the window opens with; every other page is made
    // ready as it first shows, so that the window opens sooner.
    preparePage(m_ui->GroupBox1);
    preparePage(m_ui->GroupBox2);

    m_menu = {m_ui->RadioButton1, m_ui->RadioButton2, m_ui->RadioButton3,
              m_ui->RadioButton4, m_ui->RadioButton5, m_ui->RadioButton6};
    m_pages[kAddItem] = m_ui->GroupBox2;
    m_bars = {m_ui->ProgressBar1, m_ui->ProgressBar2, m_ui->ProgressBar3, m_ui->ProgressBar4,
              m_ui->ProgressBar5, m_ui->ProgressBar7, m_ui->ProgressBar6};
    const std::array<QLabel *, 6> barCaptions = {m_ui->Label1, m_ui->Label2, m_ui->Label3,
                                                 m_ui->Label4, m_ui->Label5, m_ui->Label14};
    for (std::size_t i = 0; i < barCaptions.size(); ++i)
        m_bars[i]->setAccessibleName(texts::kFieldBarName.arg(barCaptions[i]->text()));
    m_bars.back()->setAccessibleName(texts::kRecordBarName);
    m_addEdits = {m_ui->Edit1, m_ui->Edit2, m_ui->Edit3, m_ui->Edit4, m_ui->Edit5, m_ui->Edit8};

    auto makeTimer = [this](const char *name, int interval) {
        auto *timer = new QTimer(this);
        timer->setObjectName(QLatin1String(name));
        timer->setInterval(interval);
        timer->setTimerType(Qt::PreciseTimer);
        return timer;
    };
    m_timer1 = makeTimer("Timer1", 10);
    m_timer2 = makeTimer("Timer2", 5);
    m_timer3 = makeTimer("Timer3", 10);
    m_timer4 = makeTimer("Timer4", 10);
    m_timer5 = makeTimer("Timer5", 1);
    connect(m_timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);
    connect(m_timer2, &QTimer::timeout, this, &TForm1::Timer2Timer);
    connect(m_timer3, &QTimer::timeout, this, &TForm1::Timer3Timer);
    connect(m_timer4, &QTimer::timeout, this, &TForm1::Timer4Timer);
    connect(m_timer5, &QTimer::timeout, this, &TForm1::Timer5Timer);
    // The watches follow the folders they were set on, not the path: a rename of the base
    // folder or of any folder above it escapes them. While a book button is open, the path
    // is checked this often, which costs a stat.
    m_pathCheck = new QTimer(this);
    m_pathCheck->setObjectName(QStringLiteral("PathCheck"));
    m_pathCheck->setInterval(80);
    connect(m_pathCheck, &QTimer::timeout, this, &TForm1::Timer5Timer);

    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchDataFolder();
        arm(m_timer5);
    });

    connectControls();
    FormCreate();
    m_timer1->start();
}

TForm1::~TForm1() = default;

void TForm1::placePagesInScrollArea()
{
    // The menu and the pages keep their designed places on a page area of their own, which
    // scrolls where the window, scaled, does not fit the screen. The form builds them there,
    // as a move into it would restyle every control once more.
    QWidget *content = m_ui->PageArea;
    QRect designed;
    // The other pages, built later, take the add page's place.
    for (QGroupBox *box : {m_ui->GroupBox1, m_ui->GroupBox2})
        designed |= box->geometry();
    // GroupBox1 starts left of the window, hiding its left edge, as designed.
    designed.setLeft(0);
    content->setFixedSize(designed.size());
    QScrollArea *area = m_ui->PageScroller;
    // Tab may move to a control out of view; bring it in.
    connect(qApp, &QApplication::focusChanged, area, [area, content](QWidget *, QWidget *now) {
        if (now && content->isAncestorOf(now))
            area->ensureWidgetVisible(now, 16, 16);
    });
    area->viewport()->setAutoFillBackground(false);
    content->setAutoFillBackground(false);
    m_designedSize = designed.size();
    resize(m_designedSize);
}

QGroupBox *TForm1::addPage(std::size_t item)
{
    auto *box = new QGroupBox(m_ui->PageArea);
    box->move(m_ui->GroupBox2->pos());
    // Built before the window shows, it would show with it.
    box->hide();
    m_pages[item] = box;
    m_unprepared.insert(box);
    return box;
}

Ui::SearchPage &TForm1::searchPage()
{
    if (m_search)
        return *m_search;
    m_search = std::make_unique<Ui::SearchPage>();
    Ui::SearchPage &ui = *m_search;
    ui.setupUi(addPage(kSearchItem));
    // A read-only memo a screen reader user reads line by line with the arrows.
    desktop::widgets::giveKeyboardCaret(ui.Memo1);
    ui.Button6->setEnabled(m_lookupEnabled);
    connect(ui.Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    installKeyFilter(ui.Edit7, &TForm1::Edit7KeyPress);
    keepCp1251Only(ui.Edit7);
    return ui;
}

Ui::EditPage &TForm1::editPage()
{
    if (m_edit)
        return *m_edit;
    m_edit = std::make_unique<Ui::EditPage>();
    Ui::EditPage &ui = *m_edit;
    ui.setupUi(addPage(kEditItem));
    m_editEdits = {ui.Edit10, ui.Edit11, ui.Edit12, ui.Edit13, ui.Edit14, ui.Edit15};
    ui.Button7->setEnabled(m_lookupEnabled);
    connect(ui.Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(ui.Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(ui.Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    connect(ui.Button10, &QPushButton::clicked, this, &TForm1::Button10Click);
    installKeyFilter(ui.Edit13, &TForm1::Edit13KeyPress);
    installKeyFilter(ui.Edit15, &TForm1::Edit15KeyPress);
    keepCp1251Only(ui.Edit9);
    for (QLineEdit *edit : m_editEdits)
        keepCp1251Only(edit);
    return ui;
}

Ui::HelpPage &TForm1::helpPage()
{
    if (m_help)
        return *m_help;
    m_help = std::make_unique<Ui::HelpPage>();
    Ui::HelpPage &ui = *m_help;
    ui.setupUi(addPage(kHelpItem));
    desktop::widgets::giveKeyboardCaret(ui.Memo2);
    ui.Memo2->setPlainText(texts::kHelpLines.join(QLatin1Char('\n')));
    // Polished before they become links: polished after, with a text, a label draws it
    // through a text document, two pixels lower.
    ui.Label12->ensurePolished();
    ui.Label13->ensurePolished();
    ui.Label12->setText(resources::kContactEmail);
    ui.Label13->setText(resources::kWebAddress);
    desktop::widgets::makeLink(ui.Label12, [this] { Label12Click(); });
    desktop::widgets::makeLink(ui.Label13, [this] { Label13Click(); });
    return ui;
}

Ui::OptionsPage &TForm1::optionsPage()
{
    if (m_options)
        return *m_options;
    m_options = std::make_unique<Ui::OptionsPage>();
    Ui::OptionsPage &ui = *m_options;
    ui.setupUi(addPage(kOptionsItem));
    connect(ui.Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(ui.Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(ui.Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(ui.Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    // Polished before it becomes a link, as the help page's links are.
    ui.Label10->ensurePolished();
    desktop::widgets::makeLink(ui.Label10, [this] { Label10Click(); });
    installKeyFilter(ui.Edit6, &TForm1::Edit6KeyPress);
    keepCp1251Only(ui.Edit6);
    ui.ListBox1->installEventFilter(this);
    if (m_unbuiltBookList)
        showBookList(*std::exchange(m_unbuiltBookList, std::nullopt));
    showBookInUse(m_unbuiltBookInUse);
    return ui;
}

QGroupBox *TForm1::page(std::size_t item)
{
    if (!m_pages[item]) {
        if (item == kSearchItem)
            searchPage();
        else if (item == kEditItem)
            editPage();
        else if (item == kHelpItem)
            helpPage();
        else if (item == kOptionsItem)
            optionsPage();
    }
    return m_pages[item];
}

void TForm1::buildPages()
{
    for (std::size_t item = 0; item < kExitItem; ++item)
        page(item);
}

void TForm1::enableLookupButtons(bool enabled)
{
    m_lookupEnabled = enabled;
    if (m_search)
        m_search->Button6->setEnabled(enabled);
    if (m_edit)
        m_edit->Button7->setEnabled(enabled);
}

void TForm1::preparePage(QGroupBox *page)
{
    if (!m_unprepared.remove(page))
        return;
    const Ui::TForm1 &ui = *m_ui;
    QString sheet;
    if (page == m_pages[kOptionsItem]) {
        // The options page wears the system's tool-tip colour, which a style sheet cannot
        // name.
        sheet = QStringLiteral("#GroupBox3 { background-color: %1; } "
                               "#GroupBox3::title { background-color: %1; }")
                    .arg(palette().color(QPalette::ToolTipBase).name());
    }
    // Found from the fonts' metrics once; every later window, and every later start while
    // nothing they depend on changed, takes them as found.
    const QByteArray digest = fitDigest(page);
    std::optional<QString> fitted = fitCache().rules(page->objectName(), digest);
    if (!fitted) {
        QString rules;
        if (page == m_pages[kHelpItem])
            rules = fittedMemoRule(
                m_help->Memo2, texts::kHelpLines,
                {QStringLiteral("Nimbus Roman"), QStringLiteral("DejaVu Serif Condensed")});
        QList<QList<QWidget *>> groups;
        if (page == ui.GroupBox1)
            groups = {{ui.RadioButton1, ui.RadioButton2, ui.RadioButton3, ui.RadioButton4,
                       ui.RadioButton5, ui.RadioButton6}};
        else if (page == m_pages[kSearchItem])
            groups = {{m_search->RadioButton7, m_search->RadioButton8, m_search->RadioButton9,
                       m_search->RadioButton10, m_search->RadioButton11}};
        else if (page == m_pages[kEditItem])
            groups = {{m_edit->Button7, m_edit->Button9, m_edit->Button10}};
        rules += fittedCaptionRules(page->findChildren<QWidget *>(), groups);
        fitCache().store(page->objectName(), digest, rules);
        fitted = rules;
    }
    // The page's own sheet, nearer its controls than the window's, which it thus overrides.
    sheet += *fitted;
    if (!sheet.isEmpty())
        page->setStyleSheet(sheet);
    if (page == m_pages[kOptionsItem]) {
        // "Список" wears its own background, so it is as wide as its caption and no wider.
        m_options->Label10->ensurePolished();
        m_options->Label10->adjustSize();
    }
}

TForm2 &TForm1::form2()
{
    // Made when first asked for: the window opens without it.
    if (!m_form2)
        m_form2 = std::make_unique<TForm2>(*this);
    return *m_form2;
}

QSize TForm1::sizeHint() const
{
    return m_designedSize;
}

void TForm1::connectControls()
{
    for (QRadioButton *item : m_menu)
        connect(item, &QRadioButton::toggled, this, [this] { arm(m_timer1); });

    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);

    installKeyFilter(m_ui->Edit1, &TForm1::Edit1KeyPress);
    installKeyFilter(m_ui->Edit2, &TForm1::Edit2KeyPress);
    installKeyFilter(m_ui->Edit3, &TForm1::Edit3KeyPress);
    installKeyFilter(m_ui->Edit4, &TForm1::Edit4KeyPress);
    installKeyFilter(m_ui->Edit5, &TForm1::Edit5KeyPress);
    installKeyFilter(m_ui->Edit8, &TForm1::Edit8KeyPress);

    // Every text goes into single-byte Windows-1251 fields; the later pages' as they are built.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        keepCp1251Only(edit);
}

void TForm1::installKeyFilter(QLineEdit *edit, KeyFilter filter)
{
    m_keyFilters.append({edit, filter});
    edit->installEventFilter(this);
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    if (m_options && watched == m_options->ListBox1)
        return chooseHighlightedBook(static_cast<QKeyEvent *>(event));
    for (const auto &[edit, filter] : m_keyFilters) {
        if (edit != watched)
            continue;
        const std::optional<QString> typed = typedCharacters(*static_cast<QKeyEvent *>(event));
        if (!typed)
            return false;
        for (const QChar ch : *typed) {
            if (!(this->*filter)(ch))
                return true;
        }
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    // A fixed single border: restored, the window keeps one size, and the window manager
    // offers no resizing and no maximise button; maximised, it takes the screen's size.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen)) {
        setMinimumSize(0, 0);
        setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    } else if (!(windowState() & Qt::WindowMinimized)) {
        setFixedSize(restoredSize(this));
        // Centred when restored; the manager may put back where it first placed the frame.
        if (isVisible())
            desktop::widgets::centreOnScreen(this);
    }
}

void TForm1::closeEvent(QCloseEvent *event)
{
    if (m_form2)
        m_form2->close();
    QWidget::closeEvent(event);
    if (event->isAccepted())
        emit closed();
}

void TForm1::warn(const QString &text)
{
    m_desktop.beep();
    m_desktop.showMessage(this, desktop::BoxKind::Warning, texts::kAppTitle, text);
}

void TForm1::warnRefused(const StorageError &error, const QString &otherwise)
{
    // Another copy holding the book's lock, and a name elsewhere, are no fault of the settings.
    const bool write = error.failure == StorageFailure::WriteFailed;
    warn(error.failure == StorageFailure::Unencodable                ? texts::kTextNotStorable
         : write && error.system == std::errc::operation_would_block ? texts::kBookBusy
         : write && error.system == std::errc::too_many_links        ? texts::kBookNamedElsewhere
                                                                     : otherwise);
}

void TForm1::error(const QString &text)
{
    m_desktop.showMessage(this, desktop::BoxKind::Error, texts::kAppTitle, text);
}

bool TForm1::moveFocus(QWidget *target)
{
    if (!target->isEnabled())
        return false;
    target->setFocus(Qt::OtherFocusReason);
    return true;
}

// ---- Start-up, page switching, configuration poll, links ----

void TForm1::FormCreate()
{
    for (QGroupBox *page : m_pages) {
        if (page)
            page->hide();
    }
    m_baseFolder = QDir::currentPath();
    m_storage.emplace(std8(m_baseFolder), m_files);
    showBookInUse({});

    // A failing icon or sound is reported, and start-up goes on: the list and the
    // configuration matter more to the user than either.
    const QString data = dataFolderOf(m_baseFolder);
    // Read only when a plain file of a sane size: a FIFO or a device there never blocks the
    // start, nor fills the memory.
    const Result<std::vector<std::uint8_t>> iconBytes =
        m_storage->ReadDataFile(std8(resources::kIconFile), kMaxIconBytes);
    if (!iconBytes) {
        error(texts::kCannotLoadIcon.arg(data + resources::kIconFile,
                                         texts::iconFileClause(iconBytes.error())));
    } else {
        QByteArray bytes(reinterpret_cast<const char *>(iconBytes.value().data()),
                         static_cast<qsizetype>(iconBytes.value().size()));
        QBuffer buffer(&bytes);
        QImageReader icon(&buffer);
        const QImage image = icon.read();
        if (image.isNull())
            error(texts::kCannotLoadIcon.arg(data + resources::kIconFile,
                                             texts::imageFailureClause(icon.error())));
        else
            setWindowIcon(QIcon(QPixmap::fromImage(image)));
    }
    const QString sound = data + resources::kSoundFile;
    if (const std::optional<desktop::SoundFailure> failure = m_desktop.playSound(sound))
        error(texts::kCannotPlaySound.arg(texts::soundFailureClause(*failure, sound)));

    fillBookList();
    if (readConfig())
        showBookInUse(qs(m_config.BookName));

    watchDataFolder();
    arm(m_timer5);
    arm(m_pathCheck);
}

void TForm1::Timer1Timer()
{
    for (std::size_t i = 0; i < m_menu.size(); ++i) {
        if (!m_menu[i]->isChecked())
            continue;
        paintMenuItem(m_menu[i], true);
        if (i != kExitItem) {
            QGroupBox *shown = page(i);
            preparePage(shown);
            shown->show();
        } else {
            // Given the keyboard when it comes up, so that Escape or Return answers it; later
            // ticks only keep it in front, as the main window stays usable meanwhile.
            TForm2 &confirmation = form2();
            const bool comingUp = !confirmation.isVisible();
            confirmation.show();
            confirmation.raise();
            if (comingUp)
                confirmation.activateWindow();
        }
    }
    for (std::size_t i = 0; i < m_menu.size(); ++i) {
        if (m_menu[i]->isChecked())
            continue;
        paintMenuItem(m_menu[i], false);
        if (m_pages[i])
            m_pages[i]->hide();
        if (m_menu[i] == m_ui->RadioButton3)
            resetEditPage();
    }
    // Tick on only while a tick can change something: the confirmation is kept in front, and
    // a scan running behind a hidden edit page is wiped again. A menu change re-arms the timer.
    const bool needed =
        m_ui->RadioButton6->isChecked() ||
        (!m_ui->RadioButton3->isChecked() && (m_timer3->isActive() || m_timer4->isActive()));
    if (!needed)
        desktop::widgets::disarm(m_timer1);
}

void TForm1::returnFromExit()
{
    m_ui->RadioButton6->setChecked(false);
    m_ui->RadioButton1->setChecked(true);
}

void TForm1::paintMenuItem(QRadioButton *item, bool selected)
{
    static const char *kProperty = "menuSelected";
    if (item->property(kProperty).toBool() == selected)
        return;
    item->setProperty(kProperty, selected);
    item->style()->unpolish(item);
    item->style()->polish(item);
    item->update();
}

void TForm1::resetEditPage()
{
    m_shownCount = 0;
    m_timer3->stop();
    // Unbuilt, the page is as built.
    if (!m_edit)
        return;
    for (QLineEdit *edit : m_editEdits) {
        if (!edit->text().isEmpty())
            edit->clear();
    }
    m_edit->Button9->setEnabled(false);
    m_edit->Button10->setEnabled(false);
    // The fields no longer show a record, so there is nothing "Сохранить" may write over.
    m_edit->Button8->setEnabled(false);
}

void TForm1::Timer5Timer()
{
    if (!m_storage->ConfigExists()) {
        m_ui->Button1->setEnabled(false);
        enableLookupButtons(false);
        if (m_edit) {
            for (QPushButton *button : {m_edit->Button8, m_edit->Button9, m_edit->Button10})
                button->setEnabled(false);
        }
        // The path may name other folders by now: the watches are set on what it names.
        watchDataFolder();
        // Nothing is left to lock until a button is opened again, which arms the poll.
        desktop::widgets::disarm(m_timer5);
        desktop::widgets::disarm(m_pathCheck);
        return;
    }
    // With the data folder watched, the next change of it arms the poll again.
    if (m_watching)
        desktop::widgets::disarm(m_timer5);
}

void TForm1::watchDataFolder()
{
    const QString data = qs(m_storage->DataFolder());
    // A watch follows the folder it was set on, also after it is moved away, and the names
    // may give other folders by now: the watches are set anew on whatever they give.
    if (const QStringList old = m_watcher->directories(); !old.isEmpty())
        m_watcher->removePaths(old);
    m_watcher->addPath(m_baseFolder);
    const bool dataIsFolder = QFileInfo(data).isDir();
    if (dataIsFolder)
        m_watcher->addPath(data);
    const QStringList watched = m_watcher->directories();
    m_watching = watched.contains(m_baseFolder) && (!dataIsFolder || watched.contains(data));
}

void TForm1::enableBookButtons(std::initializer_list<QPushButton *> buttons)
{
    for (QPushButton *button : buttons)
        button->setEnabled(true);
    // The poll takes them back at once if "Config.cfg" is missing.
    arm(m_timer5);
    arm(m_pathCheck);
}

void TForm1::tellNotices()
{
    const StorageNotices notices = m_storage->TakeNotices();
    QStringList texts;
    for (const StaleUndo &stale : notices.setAside)
        texts << texts::kStaleUndoSetAside.arg(shownPath(stale.bookPath),
                                               shownPath(stale.setAsidePath));
    for (const std::string &book : notices.unprotected)
        texts << texts::kWritesUnprotected.arg(shownPath(book));
    // Shown once the operation's own message is: a box of their own each.
    for (const QString &text : texts)
        QTimer::singleShot(0, this, [this, text] { warn(text); });
}

bool TForm1::readConfig()
{
    Result<TConfigRecord> read = m_storage->ReadConfig();
    if (read)
        m_config = std::move(read).value();
    return read.ok();
}

void TForm1::Label12Click()
{
    m_desktop.open(this, QStringLiteral("mailto:") + resources::kContactEmail);
}

void TForm1::Label13Click()
{
    m_desktop.open(this, resources::kWebAddress);
}

} // namespace phonebook
