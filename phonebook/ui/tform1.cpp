#include "ui/tform1.h"

#include "desktop/desktop.h"
#include "model/cp1251.h"
#include "ui/resources.h"
#include "ui/texts.h"
#include "ui/tform2.h"
#include "ui_tform1.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QFont>
#include <QIcon>
#include <QImageReader>
#include <QKeyEvent>
#include <QKeySequence>
#include <QMouseEvent>
#include <QScreen>
#include <QStyle>
#include <QTextCursor>
#include <QTimer>

#include <algorithm>

namespace phonebook {
namespace {

constexpr QChar kEnter(13);
constexpr QChar kBackspace(8);

// Dialmir's faces are Windows fonts; here the nearest free faces stand in for them.
void substituteFonts()
{
    static const bool done = [] {
        QFont::insertSubstitutions(QStringLiteral("Century"),
                                   {QStringLiteral("Century Schoolbook"), QStringLiteral("C059")});
        QFont::insertSubstitutions(QStringLiteral("Garamond"),
                                   {QStringLiteral("P052"), QStringLiteral("Nimbus Roman")});
        QFont::insertSubstitutions(QStringLiteral("Tahoma"), {QStringLiteral("DejaVu Sans")});
        // Left to fontconfig, the confirmation's face would become a calligraphic one; the
        // geometric sans keeps its captions within their controls.
        QFont::insertSubstitution(QStringLiteral("Comic Sans MS"), QStringLiteral("URW Gothic"));
        return true;
    }();
    (void)done;
}

bool isPhoneChar(QChar key)
{
    return (key >= QLatin1Char('0') && key <= QLatin1Char('9')) || key == QLatin1Char('-') ||
           key == kBackspace;
}

bool isForbiddenInName(QChar key)
{
    return QStringLiteral("\"*/:<>?\\|").contains(key);
}

QString qs(const std::string &utf8)
{
    return QString::fromStdString(utf8);
}
std::string std8(const QString &text)
{
    return text.toStdString();
}

QString describe(const StorageError &error)
{
    if (error.system)
        return QString::fromLocal8Bit(error.system.message());
    switch (error.failure) {
    case StorageFailure::Missing:
        return QStringLiteral("файл или папка не найдены");
    case StorageFailure::CannotOpen:
        return QStringLiteral("файл не открывается для чтения и записи");
    case StorageFailure::ShortConfig:
        return QStringLiteral("файл настроек повреждён");
    case StorageFailure::ReadFailed:
        return QStringLiteral("ошибка чтения");
    case StorageFailure::WriteFailed:
        return QStringLiteral("ошибка записи");
    case StorageFailure::NoSuchRecord:
        return QStringLiteral("нет такой записи");
    case StorageFailure::Unencodable:
        return QStringLiteral("недопустимые символы");
    case StorageFailure::PathTooLong:
        return QStringLiteral("слишком длинный путь");
    case StorageFailure::BadName:
        return QStringLiteral("недопустимое имя");
    case StorageFailure::AlreadyExists:
        return QStringLiteral("файл уже существует");
    case StorageFailure::DeleteFailed:
        return QStringLiteral("файл не удаляется");
    }
    return {};
}

} // namespace

TForm1::TForm1(desktop::Desktop &desktop, FileApi &files, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                          Qt::WindowCloseButtonHint),
      m_ui(std::make_unique<Ui::TForm1>()), m_desktop(desktop), m_files(files)
{
    substituteFonts();
    m_ui->setupUi(this);
    setWindowTitle(texts::kAppTitle);

    // The options page wears the system's tool-tip colour, which a style sheet cannot name.
    const QString infoColour = palette().color(QPalette::ToolTipBase).name();
    m_ui->GroupBox3->setStyleSheet(
        QStringLiteral(
            "#GroupBox3 { background-color: %1; } #GroupBox3::title { background-color: %1; }")
            .arg(infoColour));

    m_ui->Memo2->setPlainText(texts::kHelpLines.join(QLatin1Char('\n')));
    // "Список" wears its own background, so it is as wide as its caption and no wider.
    m_ui->Label10->ensurePolished();
    m_ui->Label10->adjustSize();
    m_ui->Label12->setText(resources::kContactEmail);
    m_ui->Label13->setText(resources::kWebAddress);

    m_menu = {m_ui->RadioButton1, m_ui->RadioButton2, m_ui->RadioButton3,
              m_ui->RadioButton4, m_ui->RadioButton5, m_ui->RadioButton6};
    m_pages = {m_ui->GroupBox2, m_ui->GroupBox4, m_ui->GroupBox6,
               m_ui->GroupBox5, m_ui->GroupBox3, nullptr};
    m_bars = {m_ui->ProgressBar1, m_ui->ProgressBar2, m_ui->ProgressBar3, m_ui->ProgressBar4,
              m_ui->ProgressBar5, m_ui->ProgressBar7, m_ui->ProgressBar6};
    m_addEdits = {m_ui->Edit1, m_ui->Edit2, m_ui->Edit3, m_ui->Edit4, m_ui->Edit5, m_ui->Edit8};
    m_editEdits = {m_ui->Edit10, m_ui->Edit11, m_ui->Edit12,
                   m_ui->Edit13, m_ui->Edit14, m_ui->Edit15};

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

    m_watcher = new QFileSystemWatcher(this);
    connect(m_watcher, &QFileSystemWatcher::directoryChanged, this, [this] {
        watchDataFolder();
        armTimer5();
    });

    m_form2 = std::make_unique<TForm2>(*this);
    connectControls();
    FormCreate();
    m_timer1->start();
}

TForm1::~TForm1() = default;

void TForm1::connectControls()
{
    for (QRadioButton *item : m_menu)
        connect(item, &QRadioButton::toggled, this, &TForm1::armTimer1);

    connect(m_ui->Button1, &QPushButton::clicked, this, &TForm1::Button1Click);
    connect(m_ui->Button2, &QPushButton::clicked, this, &TForm1::Button2Click);
    connect(m_ui->Button3, &QPushButton::clicked, this, &TForm1::Button3Click);
    connect(m_ui->Button4, &QPushButton::clicked, this, &TForm1::Button4Click);
    connect(m_ui->Button5, &QPushButton::clicked, this, &TForm1::Button5Click);
    connect(m_ui->Button6, &QPushButton::clicked, this, &TForm1::Button6Click);
    connect(m_ui->Button7, &QPushButton::clicked, this, &TForm1::Button7Click);
    connect(m_ui->Button8, &QPushButton::clicked, this, &TForm1::Button8Click);
    connect(m_ui->Button9, &QPushButton::clicked, this, &TForm1::Button9Click);
    connect(m_ui->Button10, &QPushButton::clicked, this, &TForm1::Button10Click);

    for (QLabel *label : {m_ui->Label10, m_ui->Label12, m_ui->Label13})
        label->installEventFilter(this);

    installKeyFilter(m_ui->Edit1, &TForm1::Edit1KeyPress);
    installKeyFilter(m_ui->Edit2, &TForm1::Edit2KeyPress);
    installKeyFilter(m_ui->Edit3, &TForm1::Edit3KeyPress);
    installKeyFilter(m_ui->Edit4, &TForm1::Edit4KeyPress);
    installKeyFilter(m_ui->Edit5, &TForm1::Edit5KeyPress);
    installKeyFilter(m_ui->Edit8, &TForm1::Edit8KeyPress);
    installKeyFilter(m_ui->Edit7, &TForm1::Edit7KeyPress);
    installKeyFilter(m_ui->Edit13, &TForm1::Edit13KeyPress);
    installKeyFilter(m_ui->Edit15, &TForm1::Edit15KeyPress);
    installKeyFilter(m_ui->Edit6, &TForm1::Edit6KeyPress);

    // Every text goes into single-byte Windows-1251 fields.
    for (QLineEdit *edit : findChildren<QLineEdit *>())
        keepStorable(edit);
}

void TForm1::installKeyFilter(QLineEdit *edit, KeyFilter filter)
{
    m_keyFilters.append({edit, filter});
    edit->installEventFilter(this);
}

void TForm1::keepStorable(QLineEdit *edit)
{
    connect(edit, &QLineEdit::textChanged, edit, [edit](const QString &text) {
        QString kept;
        kept.reserve(text.size());
        int cursor = edit->cursorPosition();
        int position = 0;
        for (const char32_t ch : text.toUcs4()) {
            const int width = QChar::requiresSurrogates(ch) ? 2 : 1;
            if (IsCp1251Char(ch))
                kept.append(QString::fromUcs4(&ch, 1));
            else if (position < edit->cursorPosition())
                cursor -= width;
            position += width;
        }
        if (kept.size() != text.size()) {
            edit->setText(kept);
            edit->setCursorPosition(std::max(0, cursor));
        }
    });
}

bool TForm1::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonRelease &&
        static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
        if (watched == m_ui->Label10)
            Label10Click();
        else if (watched == m_ui->Label12)
            Label12Click();
        else if (watched == m_ui->Label13)
            Label13Click();
        return false;
    }
    if (event->type() != QEvent::KeyPress)
        return QWidget::eventFilter(watched, event);
    for (const auto &[edit, filter] : m_keyFilters) {
        if (edit != watched)
            continue;
        const auto *key = static_cast<QKeyEvent *>(event);
        QString typed;
        switch (key->key()) {
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
            return false; // focus navigation, not a typed character
        case Qt::Key_Return:
        case Qt::Key_Enter:
            typed = kEnter;
            break;
        case Qt::Key_Backspace:
            typed = kBackspace;
            break;
        default:
            // Shortcuts such as Ctrl+V arrive as control characters, as on the original's
            // keyboard; Shift+Insert and its kin count as the copy, cut and paste they are.
            if (key->matches(QKeySequence::Paste))
                typed = QChar(0x16);
            else if (key->matches(QKeySequence::Copy))
                typed = QChar(0x03);
            else if (key->matches(QKeySequence::Cut))
                typed = QChar(0x18);
            else if ((key->modifiers() & Qt::ControlModifier) && key->key() >= Qt::Key_A &&
                     key->key() <= Qt::Key_Z)
                typed = QChar(key->key() - Qt::Key_A + 1);
            else if (key->key() != Qt::Key_Delete) // X sends it as character 127; it types none
                typed = key->text();
        }
        for (const QChar ch : typed) {
            if (!(this->*filter)(ch))
                return true;
        }
        return false;
    }
    return QWidget::eventFilter(watched, event);
}

void TForm1::closeEvent(QCloseEvent *event)
{
    m_form2->close();
    QWidget::closeEvent(event);
}

void TForm1::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    if (!m_firstShow)
        return;
    m_firstShow = false;
    // Without a window manager nobody honours "maximised"; fill the screen ourselves then.
    QTimer::singleShot(500, this, [this] {
        if (!isMaximized() || !screen())
            return;
        const QRect available = screen()->availableGeometry();
        if (frameGeometry().size() != available.size())
            setGeometry(available);
    });
}

void TForm1::warn(const QString &text)
{
    m_desktop.beep();
    m_desktop.showMessage(this, desktop::BoxKind::Warning, texts::kAppTitle, text);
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
    m_ui->ListBox1->clear();

    // A failing icon or sound is reported, and start-up goes on: the list and the
    // configuration matter more to the user than either.
    const QString data = m_baseFolder + QStringLiteral("/Data/");
    QImageReader icon(data + resources::kIconFile);
    if (icon.read().isNull())
        error(texts::kCannotLoadIcon.arg(data + resources::kIconFile, icon.errorString()));
    else
        setWindowIcon(QIcon(data + resources::kIconFile));
    const QString sound = data + resources::kSoundFile;
    if (const std::optional<desktop::SoundFailure> failure = m_desktop.playSound(sound))
        error(texts::kCannotPlaySound.arg(texts::soundFailureClause(*failure, sound)));

    fillBookList();
    if (readConfig())
        m_ui->Label9->setText(qs(m_config.BookName));

    watchDataFolder();
    armTimer5();
}

void TForm1::Timer1Timer()
{
    for (std::size_t i = 0; i < m_menu.size(); ++i) {
        if (!m_menu[i]->isChecked())
            continue;
        paintMenuItem(m_menu[i], true);
        if (m_pages[i])
            m_pages[i]->show();
        else {
            m_form2->show();
            m_form2->raise();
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
        m_timer1->stop();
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
    for (QLineEdit *edit : m_editEdits) {
        if (!edit->text().isEmpty())
            edit->clear();
    }
    m_shownCount = 0;
    m_timer3->stop();
    m_ui->Button9->setEnabled(false);
    m_ui->Button10->setEnabled(false);
    // The fields no longer show a record, so there is nothing "Сохранить" may write over.
    m_ui->Button8->setEnabled(false);
}

void TForm1::armTimer1()
{
    if (!m_timer1->isActive())
        m_timer1->start();
}

void TForm1::Timer5Timer()
{
    if (!m_storage->ConfigExists()) {
        for (QPushButton *button : {m_ui->Button1, m_ui->Button6, m_ui->Button7, m_ui->Button8,
                                    m_ui->Button9, m_ui->Button10})
            button->setEnabled(false);
    }
    // With the data folder watched, the next change of it arms the poll again.
    if (m_watching)
        m_timer5->stop();
}

void TForm1::armTimer5()
{
    if (!m_timer5->isActive())
        m_timer5->start();
}

void TForm1::watchDataFolder()
{
    const QString data = m_baseFolder + QStringLiteral("/Data");
    QStringList watched = m_watcher->directories();
    if (!watched.contains(m_baseFolder))
        m_watcher->addPath(m_baseFolder);
    const bool dataIsFolder = QFileInfo(data).isDir();
    if (dataIsFolder && !watched.contains(data))
        m_watcher->addPath(data);
    watched = m_watcher->directories();
    m_watching = watched.contains(m_baseFolder) && (!dataIsFolder || watched.contains(data));
}

void TForm1::enableBookButtons(std::initializer_list<QPushButton *> buttons)
{
    for (QPushButton *button : buttons)
        button->setEnabled(true);
    // The poll takes them back at once if "Config.cfg" is missing.
    armTimer5();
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

// ---- The add page ----

void TForm1::Button1Click()
{
    if (!readConfig()) {
        warn(texts::kSettingsNotSaved);
        return;
    }
    if (m_config.BookPath.empty()) {
        warn(texts::kNoBookFile);
        return;
    }
    TBookRecord record;
    record.Surname = std8(m_ui->Edit1->text());
    record.FirstName = std8(m_ui->Edit2->text());
    record.Patronymic = std8(m_ui->Edit3->text());
    record.Phone = std8(m_ui->Edit4->text());
    record.Email = std8(m_ui->Edit5->text());
    record.Icq = std8(m_ui->Edit8->text());
    if (!CheckRequiredFields(record, false)) {
        warn(texts::kRequiredMissing);
        return;
    }
    if (!m_timer2->isActive())
        m_timer2->start();
    const Result<void> appended = m_storage->AppendBookRecord(m_config.BookPath, record);
    if (!appended) {
        warn(appended.error().failure == StorageFailure::Unencodable ? texts::kTextNotStorable
                                                                     : texts::kSettingsNotSaved);
    }
}

void TForm1::Timer2Timer()
{
    m_ui->Button1->setEnabled(false);
    for (QLineEdit *edit : m_addEdits)
        edit->setEnabled(false);
    auto step = [](QProgressBar *bar) { bar->setValue(std::min(100, bar->value() + 5)); };
    step(m_bars[0]);
    for (std::size_t i = 1; i < m_bars.size(); ++i) {
        if (m_bars[i - 1]->value() == 100)
            step(m_bars[i]);
    }
    if (m_bars.back()->value() == 100) {
        m_timer2->stop();
        for (QProgressBar *bar : m_bars)
            bar->setValue(0);
        for (QLineEdit *edit : m_addEdits)
            edit->setEnabled(true);
        enableBookButtons({m_ui->Button1});
    }
}

bool TForm1::Edit1KeyPress(QChar key)
{
    if (key == kEnter)
        moveFocus(m_ui->Edit2);
    return true;
}

bool TForm1::Edit2KeyPress(QChar key)
{
    if (key == kEnter)
        moveFocus(m_ui->Edit3);
    return true;
}

bool TForm1::Edit3KeyPress(QChar key)
{
    if (key == kEnter)
        moveFocus(m_ui->Edit4);
    return true;
}

bool TForm1::Edit4KeyPress(QChar key)
{
    if (key == kEnter) {
        moveFocus(m_ui->Edit5);
        return true;
    }
    return isPhoneChar(key);
}

bool TForm1::Edit5KeyPress(QChar key)
{
    if (key == kEnter)
        moveFocus(m_ui->Edit8);
    return true;
}

bool TForm1::Edit8KeyPress(QChar key)
{
    if (key == kEnter) {
        moveFocus(m_ui->Button1);
        return true;
    }
    return isPhoneChar(key);
}

// ---- The search page ----

QStringList TForm1::memo1Lines() const
{
    if (m_memo1Empty)
        return {};
    return m_ui->Memo1->toPlainText().split(QLatin1Char('\n'));
}

void TForm1::addMemo1Line(const QString &line)
{
    QTextCursor cursor(m_ui->Memo1->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_memo1Empty)
        cursor.insertBlock();
    cursor.insertText(line);
    m_memo1Empty = false;
}

void TForm1::clearMemo1()
{
    m_ui->Memo1->clear();
    m_memo1Empty = true;
}

void TForm1::Button6Click()
{
    const std::array<std::pair<QRadioButton *, SearchField>, 5> modes = {{
        {m_ui->RadioButton7, SearchField::Surname},
        {m_ui->RadioButton8, SearchField::FirstName},
        {m_ui->RadioButton9, SearchField::Patronymic},
        {m_ui->RadioButton10, SearchField::Phone},
        {m_ui->RadioButton11, SearchField::Email},
    }};
    std::optional<SearchField> field;
    for (const auto &[button, which] : modes) {
        if (button->isChecked())
            field = which;
    }
    if (!field) {
        addMemo1Line(texts::kNoSearchField);
        return;
    }
    readConfig(); // a failed read leaves the configuration read before
    const SearchOutcome found =
        m_storage->SearchBook(m_config.BookPath, *field, std8(m_ui->Edit7->text()));
    if (!found.opened) {
        warn(texts::kBookNotChosen);
        return;
    }
    clearMemo1();
    for (const std::string &line : found.lines)
        addMemo1Line(qs(line));
    if (found.error) {
        warn(texts::kBookNotChosen);
        return;
    }
    if (found.lines.empty())
        addMemo1Line(texts::kNothingFound);
}

bool TForm1::Edit7KeyPress(QChar key)
{
    if (key == kEnter) {
        moveFocus(m_ui->Button6);
        return true;
    }
    return !m_ui->RadioButton10->isChecked() || isPhoneChar(key);
}

// ---- The edit page ----

void TForm1::showRecord(const TBookRecord &record)
{
    m_ui->Edit10->setText(qs(record.Surname));
    m_ui->Edit11->setText(qs(record.FirstName));
    m_ui->Edit12->setText(qs(record.Patronymic));
    m_ui->Edit13->setText(qs(record.Phone));
    m_ui->Edit14->setText(qs(record.Email));
    m_ui->Edit15->setText(qs(record.Icq));
}

TBookRecord TForm1::editPageRecord() const
{
    TBookRecord record;
    record.Surname = std8(m_ui->Edit10->text());
    record.FirstName = std8(m_ui->Edit11->text());
    record.Patronymic = std8(m_ui->Edit12->text());
    record.Phone = std8(m_ui->Edit13->text());
    record.Email = std8(m_ui->Edit14->text());
    record.Icq = std8(m_ui->Edit15->text());
    return record;
}

void TForm1::Button7Click()
{
    m_lookupPosition = 0;
    m_shownCount = 0;
    m_timer3->start();
    armTimer1();
}

void TForm1::Timer3Timer()
{
    if (!readConfig())
        return;
    const Result<std::optional<FoundRecord>> found =
        m_storage->FindBySurname(m_config.BookPath, std8(m_ui->Edit9->text()), 0);
    if (!found || !found.value())
        return; // keep looking on the next tick
    showRecord(found.value()->record);
    m_lookupPosition = found.value()->index + 1;
    ++m_shownCount;
    enableBookButtons({m_ui->Button9, m_ui->Button8, m_ui->Button10});
    m_timer3->stop();
}

void TForm1::Button9Click()
{
    m_timer4->start();
    armTimer1();
}

void TForm1::Timer4Timer()
{
    if (!readConfig())
        return;
    const Result<std::optional<FoundRecord>> found =
        m_storage->FindBySurname(m_config.BookPath, std8(m_ui->Edit9->text()), m_lookupPosition);
    if (!found || !found.value())
        return;
    showRecord(found.value()->record);
    m_lookupPosition = found.value()->index + 1;
    ++m_shownCount;
    // A record is on view again, so it may be saved.
    enableBookButtons({m_ui->Button8});
    m_timer4->stop();
}

void TForm1::Button10Click()
{
    if (m_lookupPosition < 2 || m_shownCount < 1)
        return;
    m_lookupPosition -= 2;
    --m_shownCount;
    m_timer3->stop();
    m_timer4->start();
    armTimer1();
}

void TForm1::Button8Click()
{
    const TBookRecord record = editPageRecord();
    if (!CheckRequiredFields(record, true)) {
        warn(texts::kRequiredMissing);
        return;
    }
    if (m_lookupPosition == 0)
        return;
    if (!readConfig()) {
        warn(texts::kSettingsNotSaved);
        return;
    }
    const Result<void> written =
        m_storage->WriteBookRecord(m_config.BookPath, m_lookupPosition - 1, record);
    if (!written) {
        warn(written.error().failure == StorageFailure::Unencodable ? texts::kTextNotStorable
                                                                    : texts::kSettingsNotSaved);
        return;
    }
    for (QLineEdit *edit : m_editEdits)
        edit->clear();
    // The fields are empty now: a second click must not blank the record just saved.
    m_ui->Button8->setEnabled(false);
}

bool TForm1::Edit13KeyPress(QChar key)
{
    if (key == kEnter) {
        moveFocus(m_ui->Edit14);
        return true;
    }
    return isPhoneChar(key);
}

bool TForm1::Edit15KeyPress(QChar key)
{
    if (key == kEnter) {
        moveFocus(m_ui->Button8);
        return true;
    }
    return isPhoneChar(key);
}

// ---- The options page ----

void TForm1::fillBookList()
{
    m_ui->ListBox1->clear();
    const Result<std::vector<std::string>> books = m_storage->ListBooks();
    if (!books)
        return;
    for (const std::string &name : books.value())
        m_ui->ListBox1->addItem(qs(name));
}

void TForm1::Label10Click()
{
    m_ui->ListBox1->show();
    m_ui->Button3->show();
    m_ui->Button4->show();
    m_ui->Button5->show();
}

void TForm1::Button5Click()
{
    fillBookList();
}

void TForm1::Button2Click()
{
    const QString name = m_ui->Edit6->text();
    if (name.isEmpty()) {
        warn(texts::kNoFileName);
        return;
    }
    if (std::any_of(name.begin(), name.end(), isForbiddenInName)) {
        warn(texts::kBadFileName);
        return;
    }
    const Result<void> created = m_storage->CreateBook(std8(name));
    if (!created) {
        switch (created.error().failure) {
        case StorageFailure::AlreadyExists:
            warn(texts::kBookExists);
            break;
        case StorageFailure::BadName:
        case StorageFailure::Unencodable:
            warn(texts::kBadFileName);
            break;
        default:
            error(texts::kCannotCreateBook.arg(name + QStringLiteral(".dm"),
                                               describe(created.error())));
        }
        return;
    }
    m_desktop.beep();
    m_desktop.showMessage(this, desktop::BoxKind::Information, texts::kAppTitle,
                          texts::kBookCreated);
}

void TForm1::Button3Click()
{
    m_timer3->stop();
    m_timer4->stop();
    const QList<QListWidgetItem *> chosen = m_ui->ListBox1->selectedItems();
    if (chosen.isEmpty()) {
        warn(texts::kNothingToDelete);
        return;
    }
    QListWidgetItem *item = chosen.first();
    const QString entry = item->text();
    const Result<void> deleted = m_storage->DeleteBook(std8(entry));
    if (!deleted) {
        warn(texts::kCannotDeleteBook.arg(entry, describe(deleted.error())));
        return;
    }
    if (entry == m_ui->Label9->text()) {
        const Result<void> dropped = m_storage->DeleteConfig();
        // A configuration left behind would go on naming the deleted book.
        if (!dropped && dropped.error().system != std::errc::no_such_file_or_directory)
            warn(texts::kCannotDeleteConfig.arg(describe(dropped.error())));
        m_ui->Label9->clear();
    }
    delete item;
    m_ui->ListBox1->clearSelection();
    m_ui->ListBox1->setCurrentRow(-1);
}

void TForm1::Button4Click()
{
    const QList<QListWidgetItem *> chosen = m_ui->ListBox1->selectedItems();
    if (chosen.isEmpty()) {
        warn(texts::kNoFileToUse);
        return;
    }
    const Result<TConfigRecord> config = m_storage->MakeConfig(std8(chosen.first()->text()));
    if (!config) {
        warn(config.error().failure == StorageFailure::Unencodable ? texts::kTextNotStorable
                                                                   : texts::kPathTooLong);
        return;
    }
    const Result<void> written = m_storage->WriteConfig(config.value());
    if (!written) {
        error(texts::kCannotWriteConfig.arg(m_baseFolder + QStringLiteral("/Data/Config.cfg"),
                                            describe(written.error())));
        // A failure after the new file took the old one's place leaves the new choice in
        // force; the page shows whatever the file now says.
        if (readConfig())
            m_ui->Label9->setText(qs(m_config.BookName));
        return;
    }
    m_config = config.value();
    m_ui->Label9->setText(qs(m_config.BookName));
    m_ui->ListBox1->hide();
    m_ui->Button3->hide();
    m_ui->Button4->hide();
    m_ui->Button5->hide();
    enableBookButtons({m_ui->Button1, m_ui->Button6, m_ui->Button7});
}

bool TForm1::Edit6KeyPress(QChar key)
{
    if (key == kEnter) {
        moveFocus(m_ui->Button2);
        return true;
    }
    return !isForbiddenInName(key);
}

} // namespace phonebook
