// The four pages of the main window: adding, searching, editing and the options.
#include "ui/tform1.h"

#include "desktop/desktop.h"
#include "desktop/widgets/timers.h"
#include "ui/keys.h"
#include "ui/texts.h"
#include "ui/utf8.h"
#include "ui_editpage.h"
#include "ui_optionspage.h"
#include "ui_searchpage.h"
#include "ui_tform1.h"

#include "model/cp1251.h"

#include <QApplication>
#include <QByteArray>
#include <QKeyEvent>
#include <QListWidget>
#include <QListWidgetItem>
#include <QAbstractTextDocumentLayout>
#include <QPlainTextEdit>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>

#include <algorithm>
#include <utility>

namespace phonebook {

using desktop::widgets::arm;

namespace {

// Where a book list entry keeps the file name's own bytes.
constexpr int kEntryBytesRole = Qt::UserRole + 1;

// The wait cursor over the whole program while the window thread is held up.
class BusyCursor {
public:
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { end(); }
    BusyCursor(const BusyCursor &) = delete;
    BusyCursor &operator=(const BusyCursor &) = delete;
    void end()
    {
        if (std::exchange(m_on, false))
            QApplication::restoreOverrideCursor();
    }

private:
    bool m_on = true;
};

std::string entryBytes(const QListWidgetItem *item)
{
    const QVariant bytes = item->data(kEntryBytesRole);
    return bytes.isValid() ? bytes.toByteArray().toStdString() : std8(item->text());
}

} // namespace

void TForm1::showRecord(const RecordFields &fields, const TBookRecord &record)
{
    for (int i = 0; i < kBookFieldCount; ++i)
        fields[i]->setText(qs(record.field(static_cast<BookField>(i))));
}

TBookRecord TForm1::recordIn(const RecordFields &fields)
{
    TBookRecord record;
    for (int i = 0; i < kBookFieldCount; ++i)
        record.field(static_cast<BookField>(i)) = std8(fields[i]->text());
    return record;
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
    const TBookRecord record = recordIn(m_addEdits);
    if (!CheckRequiredFields(record, false)) {
        warn(texts::kRequiredMissing);
        return;
    }
    arm(m_timer2);
    const Result<void> appended = m_storage->AppendBookRecord(m_config.BookPath, record);
    tellNotices();
    if (!appended)
        warnRefused(appended.error(), texts::kSettingsNotSaved);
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
    // Unbuilt, the memo holds the one empty line of an empty memo.
    if (!m_search)
        return {QString()};
    return m_search->Memo1->toPlainText().split(QLatin1Char('\n'));
}

void TForm1::addMemo1Line(const QString &line)
{
    QTextCursor cursor(searchPage().Memo1->document());
    cursor.movePosition(QTextCursor::End);
    if (!m_memo1Empty)
        cursor.insertBlock();
    cursor.insertText(line);
    m_memo1Empty = false;
}

void TForm1::clearMemo1()
{
    searchPage().Memo1->clear();
    m_memo1Empty = true;
}

void TForm1::showMemo1Lines(const std::string &text, std::size_t lineCount)
{
    // A paragraph of the memo costs some microseconds and a hundred bytes: a million of them
    // hold the window for seconds. A long result is shown as paragraphs of many lines each,
    // broken by line separators, which look, scroll and copy as lines do.
    constexpr std::size_t kLinesAlone = 4096;
    constexpr std::size_t kLinesPerParagraph = 64;
    const std::size_t perParagraph = lineCount > kLinesAlone ? kLinesPerParagraph : 1;
    QPlainTextEdit *memo = searchPage().Memo1;
    memo->clear();
    // A read-only memo has nothing to undo, and the undo stack would double the memory.
    memo->document()->setUndoRedoEnabled(false);
    QTextCursor cursor(memo->document());
    cursor.beginEditBlock();
    // Converted a megabyte at a time, cut after a line break so that no character is split:
    // beside the text only one piece is held, not a second copy of the whole.
    constexpr std::size_t kPiece = 1 << 20;
    std::size_t breaks = 0;
    for (std::size_t pos = 0; pos < text.size();) {
        std::size_t end = text.size();
        if (text.size() - pos > kPiece) {
            const std::size_t lineBreak = text.find('\n', pos + kPiece);
            if (lineBreak != std::string::npos)
                end = lineBreak + 1;
        }
        QString piece = QString::fromUtf8(text.data() + pos, qsizetype(end - pos));
        if (perParagraph > 1) {
            for (QChar &c : piece) {
                if (c == u'\n' && ++breaks % perParagraph != 0)
                    c = QChar::LineSeparator;
            }
        }
        cursor.insertText(piece);
        pos = end;
    }
    cursor.endEditBlock();
    if (perParagraph > 1) {
        // Until a paragraph is laid out the scroll bar counts it as one line.
        std::size_t left = lineCount;
        for (QTextBlock block = memo->document()->begin(); block.isValid() && left > 0;
             block = block.next()) {
            const std::size_t here = std::min(left, perParagraph);
            block.setLineCount(int(here));
            left -= here;
        }
        QAbstractTextDocumentLayout *layout = memo->document()->documentLayout();
        emit layout->documentSizeChanged(layout->documentSize());
    }
    m_memo1Empty = false;
}

void TForm1::Button6Click()
{
    const Ui::SearchPage &ui = searchPage();
    const std::array<std::pair<QRadioButton *, SearchField>, 5> modes = {{
        {ui.RadioButton7, SearchField::Surname},
        {ui.RadioButton8, SearchField::FirstName},
        {ui.RadioButton9, SearchField::Patronymic},
        {ui.RadioButton10, SearchField::Phone},
        {ui.RadioButton11, SearchField::Email},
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
    // The search runs on this thread and takes no event until it is over, so the cursor is
    // the one sign of it the user gets: shown before, taken back once the lines are painted.
    BusyCursor busy;
    SearchOutcome found = m_storage->SearchBook(m_config.BookPath, *field, std8(ui.Edit7->text()));
    tellNotices();
    if (!found.opened) {
        busy.end();
        warn(texts::kBookNotChosen);
        return;
    }
    const bool none = found.lineCount == 0;
    if (none)
        clearMemo1();
    else
        showMemo1Lines(found.text, found.lineCount);
    std::string().swap(found.text); // not held while a box waits
    if (!found.error && none)
        addMemo1Line(texts::kNothingFound);
    ui.Memo1->viewport()->repaint();
    busy.end();
    // The lines found before a read failure stay on view behind the box.
    if (found.error)
        warn(texts::kBookNotChosen);
}

bool TForm1::Edit7KeyPress(QChar key)
{
    if (key == kEnter) {
        moveFocus(searchPage().Button6);
        return true;
    }
    return !searchPage().RadioButton10->isChecked() || isPhoneChar(key);
}

// ---- The edit page ----

void TForm1::Button7Click()
{
    m_lookupPosition = 0;
    m_shownCount = 0;
    m_timer3->start();
    arm(m_timer1);
}

bool TForm1::showNextMatch(std::int32_t startIndex)
{
    if (!readConfig())
        return false;
    const Result<std::optional<FoundRecord>> found =
        m_storage->FindBySurname(m_config.BookPath, std8(editPage().Edit9->text()), startIndex);
    tellNotices();
    if (!found || !found.value())
        return false;
    showRecord(m_editEdits, found.value()->record);
    m_shownRecord = found.value()->record;
    m_lookupPosition = found.value()->index + 1;
    ++m_shownCount;
    return true;
}

void TForm1::Timer3Timer()
{
    if (!showNextMatch(0))
        return;
    const Ui::EditPage &ui = editPage();
    enableBookButtons({ui.Button9, ui.Button8, ui.Button10});
    m_timer3->stop();
}

void TForm1::Button9Click()
{
    m_timer4->start();
    arm(m_timer1);
}

void TForm1::Timer4Timer()
{
    if (!showNextMatch(m_lookupPosition))
        return;
    // A record is on view again, so it may be saved.
    enableBookButtons({editPage().Button8});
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
    arm(m_timer1);
}

void TForm1::Button8Click()
{
    const Ui::EditPage &ui = editPage();
    const TBookRecord record = recordIn(m_editEdits);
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
    // Another program may have changed the book since the record was shown.
    const Result<void> written = m_storage->ReplaceBookRecord(
        m_config.BookPath, m_lookupPosition - 1, m_shownRecord, record);
    tellNotices();
    if (!written) {
        if (written.error().failure == StorageFailure::RecordChanged)
            warn(texts::kRecordChanged);
        else
            warnRefused(written.error(), texts::kSettingsNotSaved);
        return;
    }
    m_shownRecord = record;
    for (QLineEdit *edit : m_editEdits)
        edit->clear();
    // The fields are empty now: a second click must not blank the record just saved.
    ui.Button8->setEnabled(false);
}

bool TForm1::Edit13KeyPress(QChar key)
{
    if (key == kEnter) {
        moveFocus(editPage().Edit14);
        return true;
    }
    return isPhoneChar(key);
}

bool TForm1::Edit15KeyPress(QChar key)
{
    if (key == kEnter) {
        moveFocus(editPage().Button8);
        return true;
    }
    return isPhoneChar(key);
}

// ---- The options page ----

void TForm1::fillBookList()
{
    Result<std::vector<std::string>> books = m_storage->ListBooks();
    std::vector<std::string> names = books ? std::move(books).value() : std::vector<std::string>{};
    // Listed now, shown once the page is built.
    if (!m_options)
        m_unbuiltBookList = std::move(names);
    else
        showBookList(names);
}

void TForm1::showBookList(const std::vector<std::string> &names)
{
    QListWidget *list = m_options->ListBox1;
    list->clear();
    // Each entry keeps its own bytes for every operation on it; a name that is not UTF-8 is
    // shown as Windows-1251.
    for (const std::string &name : names) {
        auto *item = new QListWidgetItem(qs(FileNameText(name)), list);
        item->setData(kEntryBytesRole, QByteArray::fromStdString(name));
    }
}

void TForm1::showBookInUse(const QString &name)
{
    if (!m_options) {
        m_unbuiltBookInUse = name;
        return;
    }
    QLabel *label = m_options->Label9;
    label->setText(name);
    label->setAccessibleName(texts::kBookInUseName.arg(name));
    // Empty, it shows nothing and a screen reader would take a name for it from around it.
    label->setVisible(!name.isEmpty());
}

bool TForm1::chooseHighlightedBook(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_Left:
    case Qt::Key_Right:
    case Qt::Key_Home:
    case Qt::Key_End:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        break;
    default:
        return false;
    }
    // The list moves its highlight, and the book it lands on is chosen as a click chooses
    // it, also where the highlight stays (the one book, Home on the first). Tab alone only
    // highlights: "Удалить" deletes the chosen book without asking.
    QListWidget *list = optionsPage().ListBox1;
    static_cast<QObject *>(list)->event(event);
    if (QListWidgetItem *item = list->currentItem(); item && !item->isSelected())
        list->setCurrentItem(item, QItemSelectionModel::ClearAndSelect);
    return true;
}

void TForm1::Label10Click()
{
    const Ui::OptionsPage &ui = optionsPage();
    ui.ListBox1->show();
    ui.Button3->show();
    ui.Button4->show();
    ui.Button5->show();
}

void TForm1::Button5Click()
{
    fillBookList();
}

void TForm1::Button2Click()
{
    const QString name = optionsPage().Edit6->text();
    if (name.isEmpty()) {
        warn(texts::kNoFileName);
        return;
    }
    // The storage judges the name: forbidden characters and those the book cannot hold.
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
            error(texts::kCannotCreateBook.arg(name + qs(std::string(kBookExtension)),
                                               texts::storageFailureClause(created.error())));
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
    const Ui::OptionsPage &ui = optionsPage();
    const QList<QListWidgetItem *> chosen = ui.ListBox1->selectedItems();
    if (chosen.isEmpty()) {
        warn(texts::kNothingToDelete);
        return;
    }
    QListWidgetItem *item = chosen.first();
    const QString entry = item->text();
    const std::string bytes = entryBytes(item);
    // A name not in UTF-8 is the configuration's book only if the configuration reaches it;
    // another book may read alike.
    const bool inUse =
        entry == ui.Label9->text() &&
        (IsUtf8(bytes) || (readConfig() && m_storage->ResolveBookPath(m_config.BookPath) ==
                                               m_storage->BookPathFor(bytes)));
    const Result<void> deleted = m_storage->DeleteBook(bytes);
    if (!deleted) {
        warn(texts::kCannotDeleteBook.arg(entry, texts::storageFailureClause(deleted.error())));
        return;
    }
    if (inUse) {
        const Result<void> dropped = m_storage->DeleteConfig();
        // A configuration left behind would go on naming the deleted book.
        if (!dropped && dropped.error().system != std::errc::no_such_file_or_directory)
            warn(texts::kCannotDeleteConfig.arg(texts::storageFailureClause(dropped.error())));
        showBookInUse({});
    }
    delete item;
    ui.ListBox1->clearSelection();
    ui.ListBox1->setCurrentRow(-1);
}

void TForm1::Button4Click()
{
    const Ui::OptionsPage &ui = optionsPage();
    const QList<QListWidgetItem *> chosen = ui.ListBox1->selectedItems();
    if (chosen.isEmpty()) {
        warn(texts::kNoFileToUse);
        return;
    }
    const Result<TConfigRecord> config = m_storage->MakeConfig(entryBytes(chosen.first()));
    if (!config) {
        if (config.error().failure == StorageFailure::AmbiguousName)
            warn(texts::kAmbiguousBookName.arg(chosen.first()->text()));
        else
            warnRefused(config.error(), texts::kPathTooLong);
        return;
    }
    const Result<void> written = m_storage->WriteConfig(config.value());
    if (!written) {
        const QString path = qs(m_storage->DataFolder() + "/" + std::string(kConfigName));
        error(texts::kCannotWriteConfig.arg(path, texts::storageFailureClause(written.error())));
        // A failure after the new file took the old one's place leaves the new choice in
        // force; the page shows whatever the file now says.
        if (readConfig())
            showBookInUse(qs(m_config.BookName));
        return;
    }
    m_config = config.value();
    showBookInUse(qs(m_config.BookName));
    ui.ListBox1->hide();
    ui.Button3->hide();
    ui.Button4->hide();
    ui.Button5->hide();
    enableBookButtons({m_ui->Button1});
    enableLookupButtons(true);
}

bool TForm1::Edit6KeyPress(QChar key)
{
    if (key == kEnter) {
        moveFocus(optionsPage().Button2);
        return true;
    }
    return !isForbiddenInName(key);
}

} // namespace phonebook
