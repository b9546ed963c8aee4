#include "desktop/fakedesktop.h"
#include "desktop/jpeg.h"
#include "desktop/qtdesktop.h"
#include "desktop/sound.h"
#include "desktop/wave.h"
#include "desktop/widgets/accessible.h"
#include "desktop/widgets/announcer.h"
#include "desktop/widgets/keyboard.h"
#include "desktop/widgets/linklabel.h"
#include "desktop/widgets/memo.h"
#include "desktop/widgets/menubar.h"
#include "desktop/widgets/timers.h"

#include "artkit.h"

#include <QAccessible>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QTextBlock>
#include <QTextEdit>

#include <sys/stat.h>

#include <gtest/gtest.h>

namespace {

QByteArray bytesOf(const artkit::Bytes &b)
{
    return QByteArray(reinterpret_cast<const char *>(b.data()), qsizetype(b.size()));
}

QByteArray le32(uint32_t v)
{
    QByteArray out(4, '\0');
    for (int i = 0; i < 4; ++i)
        out[i] = char((v >> (8 * i)) & 0xff);
    return out;
}

QByteArray chunk(const QByteArray &id, const QByteArray &body)
{
    QByteArray out = id + le32(uint32_t(body.size())) + body;
    if (body.size() % 2)
        out.append('\0');
    return out;
}

QByteArray pcmFormat(uint16_t formatTag = 1, uint16_t bits = 16)
{
    QByteArray f;
    auto put16 = [&f](uint16_t v) { f.append(char(v & 0xff)).append(char(v >> 8)); };
    put16(formatTag);
    put16(1);
    f += le32(8000);
    f += le32(16000);
    put16(2);
    put16(bits);
    return f;
}

QByteArray riff(const QByteArray &chunks)
{
    return "RIFF" + le32(uint32_t(4 + chunks.size())) + "WAVE" + chunks;
}

TEST(Jpeg, DecodesWhatLibjpegEncoded)
{
    artkit::Canvas canvas(25, 25, {0, 0, 0});
    canvas.rect(0, 0, 12, 25, {230, 20, 20});
    QString error;
    const QImage image = desktop::decodeJpeg(bytesOf(artkit::jpeg(canvas, 95)), &error);
    ASSERT_FALSE(image.isNull()) << error.toStdString();
    EXPECT_EQ(image.size(), QSize(25, 25));
    const QColor left = image.pixelColor(3, 12), right = image.pixelColor(20, 12);
    EXPECT_NEAR(left.red(), 230, 12);
    EXPECT_NEAR(left.green(), 20, 12);
    EXPECT_LT(right.red() + right.green() + right.blue(), 30);
}

TEST(Jpeg, DamagedDataGivesAReasonNotAnImage)
{
    artkit::Canvas canvas(16, 16, {10, 200, 10});
    const QByteArray good = bytesOf(artkit::jpeg(canvas));
    for (const QByteArray &bad : {QByteArray(), QByteArray("not a jpeg at all"), good.first(20)}) {
        QString error;
        EXPECT_TRUE(desktop::decodeJpeg(bad, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(Jpeg, LoadingAMissingFileSaysWhy)
{
    desktop::FakeDesktop fake;
    QString error;
    EXPECT_TRUE(fake.loadJpeg(QStringLiteral("/nonexistent/picture.jpg"), &error).isNull());
    EXPECT_FALSE(error.isEmpty());
}

TEST(Wave, ReadsPcmAndSkipsOtherChunks)
{
    const QByteArray samples("\x01\x02\x03\x04", 4);
    const QByteArray file =
        riff(chunk("fmt ", pcmFormat()) + chunk("LIST", "odd") + chunk("data", samples));
    const auto wave = desktop::parseWave(file);
    ASSERT_TRUE(wave);
    EXPECT_EQ(wave->sampleRate, 8000);
    EXPECT_EQ(wave->channels, 1);
    EXPECT_EQ(wave->bitsPerSample, 16);
    EXPECT_EQ(wave->samples, samples);
}

TEST(Wave, RefusesWhatItCannotPlay)
{
    const QByteArray data = chunk("data", QByteArray(8, '\0'));
    const QByteArray cases[] = {
        QByteArray("RIFX\0\0\0\0WAVE", 12),
        riff(chunk("fmt ", pcmFormat(3)) + data),                      // float samples
        riff(chunk("fmt ", pcmFormat(1, 12)) + data),                  // odd sample size
        riff(data + chunk("fmt ", pcmFormat())),                       // data before format
        riff(chunk("fmt ", pcmFormat()) + "data" + le32(1000) + "xy"), // cut short
        riff(chunk("fmt ", pcmFormat())),                              // no data
    };
    for (const QByteArray &bytes : cases) {
        QString error;
        EXPECT_FALSE(desktop::parseWave(bytes, &error)) << bytes.toHex().toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

TEST(Sound, RefusesWhatIsNotAPlainWaveFileWithoutOpeningIt)
{
    using Reason = desktop::SoundFailure::Reason;
    QTemporaryDir dir;
    auto path = [&](const char *name) { return dir.filePath(QString::fromLatin1(name)); };
    QFile foreign(path("foreign.wav"));
    ASSERT_TRUE(foreign.open(QIODevice::WriteOnly));
    foreign.write("MThd not a wave");
    foreign.close();
    // A FIFO would block a plain open for good; a sparse file stands for /dev/zero's flood.
    ASSERT_EQ(::mkfifo(QFile::encodeName(path("fifo.wav")).constData(), 0600), 0);
    QFile huge(path("huge.wav"));
    ASSERT_TRUE(huge.open(QIODevice::WriteOnly));
    ASSERT_TRUE(huge.resize(desktop::kMaxSoundFileSize + 1));
    huge.close();
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder.wav")));

    const struct {
        const char *name;
        Reason reason;
    } cases[] = {
        {"none.wav", Reason::Missing},        {"foreign.wav", Reason::NotWave},
        {"fifo.wav", Reason::NotRegularFile}, {"folder.wav", Reason::NotRegularFile},
        {"huge.wav", Reason::TooLarge},
    };
    // Opened ahead, the play tells the same; one opened ahead for another path is not taken.
    for (const bool ahead : {false, true}) {
        for (const auto &c : cases) {
            if (ahead)
                desktop::openWaveFileAhead(path(c.name));
            const auto failure = desktop::playWaveFile(path(c.name));
            ASSERT_TRUE(failure) << c.name << (ahead ? " ahead" : "");
            EXPECT_EQ(failure->reason, c.reason) << c.name << (ahead ? " ahead" : "");
        }
    }
    desktop::openWaveFileAhead(path("foreign.wav"));
    EXPECT_EQ(desktop::playWaveFile(path("none.wav")), desktop::SoundFailure{Reason::Missing});
}

TEST(Sound, QtDesktopWithoutAPlayerHasNoSound)
{
    desktop::QtDesktop real;
    EXPECT_EQ(real.playSound(QStringLiteral("any.wav")),
              desktop::SoundFailure{desktop::SoundFailure::Reason::NoDevice});
}

TEST(FakeDesktop, RecordsBoxesAndTellsBeepsBeforeThem)
{
    desktop::FakeDesktop fake;
    QStringList seenDuringBox;
    fake.onBox = [&](const desktop::FakeDesktop::Box &box) { seenDuringBox << box.text; };
    fake.beep();
    fake.showMessage(nullptr, desktop::BoxKind::Warning, QStringLiteral("t"),
                     QStringLiteral("one"));
    fake.showMessage(nullptr, desktop::BoxKind::Plain, QStringLiteral("t"), QStringLiteral("two"));
    ASSERT_EQ(fake.boxes.size(), 2);
    EXPECT_EQ(fake.boxes[0].kind, desktop::BoxKind::Warning);
    EXPECT_EQ(fake.beeps, 1);
    EXPECT_EQ(fake.beepsBeforeBoxes, 1);
    EXPECT_EQ(seenDuringBox, QStringList({"one", "two"}));

    fake.soundFailure = desktop::SoundFailure{desktop::SoundFailure::Reason::NoDevice};
    EXPECT_EQ(fake.playSound(QStringLiteral("x.wav")), fake.soundFailure);
    EXPECT_TRUE(fake.played.isEmpty());
}

TEST(MessageBox, IsFixedAtItsSizeAndOffersNoMaximise)
{
    auto box = desktop::makeMessageBox(nullptr, desktop::BoxKind::Information,
                                       QStringLiteral("Заголовок"), QStringLiteral("Текст"));
    EXPECT_EQ(box->minimumSize(), box->maximumSize());
    EXPECT_EQ(box->size(), box->minimumSize());
    EXPECT_FALSE(box->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_FALSE(box->windowFlags() & Qt::WindowMinimizeButtonHint);
}

TEST(MessageBox, ALineWiderThanTheScreenWrapsAndShortLinesStay)
{
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    const QString longLine = QStringLiteral("слово ").repeated(400);
    auto wide =
        desktop::makeMessageBox(nullptr, desktop::BoxKind::Warning, QStringLiteral("t"), longLine);
    EXPECT_LE(wide->width(), area.width());
    EXPECT_TRUE(area.contains(QRect(wide->pos(), wide->size()))) << wide->pos().x();
    ASSERT_TRUE(wide->findChild<QLabel *>());
    bool wraps = false;
    for (const QLabel *label : wide->findChildren<QLabel *>())
        wraps |= label->wordWrap();
    EXPECT_TRUE(wraps);

    auto narrow = desktop::makeMessageBox(nullptr, desktop::BoxKind::Warning, QStringLiteral("t"),
                                          QStringLiteral("одна\nдве"));
    for (const QLabel *label : narrow->findChildren<QLabel *>())
        EXPECT_FALSE(label->wordWrap());

    // A line of nearly the readable width stays whole, although it is more than two thirds of
    // this screen: the box is not held to two thirds of it.
    ASSERT_LT(area.width() * 2 / 3, 560);
    const QFontMetrics metrics(QApplication::font());
    QString line;
    while (metrics.horizontalAdvance(line + QStringLiteral("слово ")) < 560)
        line += QStringLiteral("слово ");
    auto broad =
        desktop::makeMessageBox(nullptr, desktop::BoxKind::Plain, QStringLiteral("t"), line);
    broad->show();
    for (const QLabel *label : broad->findChildren<QLabel *>()) {
        EXPECT_FALSE(label->wordWrap());
        EXPECT_GE(label->width(), label->sizeHint().width());
    }
}

TEST(MessageBox, ALongLineWrapsAtAReadableWidthAndKeepsTheBreaksItHas)
{
    const QString text = QStringLiteral("Первая строка.\n") + QStringLiteral("слово ").repeated(60);
    auto box =
        desktop::makeMessageBox(nullptr, desktop::BoxKind::Warning, QStringLiteral("t"), text);
    box->show();
    const QLabel *label = nullptr;
    for (const QLabel *each : box->findChildren<QLabel *>())
        if (!each->text().isEmpty())
            label = each;
    ASSERT_TRUE(label);
    EXPECT_TRUE(label->wordWrap());
    EXPECT_LE(label->width(), 600);
    EXPECT_GT(label->width(), 500);
    EXPECT_EQ(label->text(), text);
    // Every word is shown: the label is as tall as the wrapped text needs.
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));
    EXPECT_GE(label->height(), 4 * QFontMetrics(label->font()).lineSpacing());
}

TEST(MessageBox, IsCentredOnItsParentAndWideEnoughForItsTitle)
{
    QWidget parent;
    parent.setGeometry(100, 80, 400, 300);
    parent.show();
    const QString title = QStringLiteral("Очень длинный заголовок окна сообщения программы");
    auto box = desktop::makeMessageBox(&parent, desktop::BoxKind::Error, title,
                                       QStringLiteral("Неверное число"));
    EXPECT_NEAR(box->pos().x() + box->width() / 2, parent.frameGeometry().center().x(), 2);
    EXPECT_NEAR(box->pos().y() + box->height() / 2, parent.frameGeometry().center().y(), 2);
    EXPECT_GT(box->width(), box->fontMetrics().horizontalAdvance(title));
    // Widened for its title, the box keeps its icon and text in the middle.
    box->show();
    QRect content;
    for (const QLabel *label : box->findChildren<QLabel *>())
        content |= QRect(label->pos(), label->sizeHint()); // where the text is drawn
    EXPECT_NEAR(content.left(), box->width() - 1 - content.right(), 2)
        << content.left() << " " << content.right() << " of " << box->width();

    auto alone = desktop::makeMessageBox(nullptr, desktop::BoxKind::Error, QStringLiteral("t"),
                                         QStringLiteral("x"));
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    EXPECT_NEAR(alone->pos().x() + alone->width() / 2, area.center().x(), 2);
}

void sendKey(QWidget *to, Qt::Key key, Qt::KeyboardModifiers modifiers = {}, bool repeat = false)
{
    QKeyEvent press(QEvent::KeyPress, key, modifiers, QString(), repeat);
    QApplication::sendEvent(to, &press);
    QKeyEvent release(QEvent::KeyRelease, key, modifiers, QString(), repeat);
    QApplication::sendEvent(to, &release);
}

TEST(Keyboard, ReturnAndEnterPressTheFocusedPushButtonOnce)
{
    QWidget window;
    auto *button = new QPushButton(QStringLiteral("Строить!"), &window);
    auto *field = new QLineEdit(&window);
    field->move(0, 40);
    int clicks = 0;
    QObject::connect(button, &QPushButton::clicked, [&] { ++clicks; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    button->setFocus();

    sendKey(button, Qt::Key_Return);
    sendKey(button, Qt::Key_Enter, Qt::KeypadModifier);
    EXPECT_EQ(clicks, 2);
    // What presses nothing: a held key's repeats, a key with a modifier, a key meant for
    // another control, a disabled button.
    sendKey(button, Qt::Key_Return, {}, true);
    sendKey(button, Qt::Key_Return, Qt::ControlModifier);
    field->setFocus();
    sendKey(field, Qt::Key_Return);
    button->setFocus();
    button->setEnabled(false);
    sendKey(button, Qt::Key_Return);
    EXPECT_EQ(clicks, 2);

    // A dialog's buttons press themselves on Return: still once.
    QDialog dialog;
    auto *own = new QPushButton(QStringLiteral("OK"), &dialog);
    int dialogClicks = 0;
    QObject::connect(own, &QPushButton::clicked, [&] { ++dialogClicks; });
    dialog.show();
    dialog.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    own->setFocus();
    sendKey(own, Qt::Key_Return);
    EXPECT_EQ(dialogClicks, 1);
    // Nor do a held Return's repeats press a dialog's buttons, focused or default.
    sendKey(own, Qt::Key_Return, {}, true);
    auto *entry = new QLineEdit(&dialog);
    own->setDefault(true);
    entry->show();
    entry->setFocus();
    ASSERT_EQ(QApplication::focusWidget(), entry);
    sendKey(entry, Qt::Key_Return, {}, true);
    EXPECT_EQ(dialogClicks, 1);
    sendKey(entry, Qt::Key_Return);
    EXPECT_EQ(dialogClicks, 2);
}

TEST(Keyboard, F10OpensTheMenuBarForTheKeyboardAndClosesIt)
{
    QMainWindow window;
    auto *start = window.menuBar()->addAction(QStringLiteral("СТАРТ"));
    window.menuBar()->addMenu(QStringLiteral("Опции"))->addAction(QStringLiteral("Два игрока"));
    auto *field = new QLineEdit(&window);
    window.setCentralWidget(field);
    int starts = 0;
    QObject::connect(start, &QAction::triggered, [&] { ++starts; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    sendKey(field, Qt::Key_F10);
    EXPECT_EQ(window.menuBar()->activeAction(), start);
    EXPECT_TRUE(window.menuBar()->hasFocus());
    EXPECT_TRUE(field->text().isEmpty());
    QTest::keyClick(window.menuBar(), Qt::Key_Return);
    EXPECT_EQ(starts, 1);

    sendKey(field, Qt::Key_F10);
    ASSERT_TRUE(window.menuBar()->hasFocus());
    sendKey(window.menuBar(), Qt::Key_F10);
    EXPECT_EQ(window.menuBar()->activeAction(), nullptr);
    EXPECT_EQ(QApplication::focusWidget(), field);
}

TEST(LinkLabel, ClicksAndKeysCallItAndTabReachesIt)
{
    QWidget window;
    auto *before = new QLineEdit(&window);
    auto *label = new QLabel(QStringLiteral("mail@example.org"), &window);
    label->setGeometry(0, 40, 200, 20);
    int calls = 0;
    desktop::widgets::makeLink(label, [&] { ++calls; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    EXPECT_EQ(calls, 1);
    QTest::mouseClick(label, Qt::RightButton, {}, QPoint(5, 5));
    // Pressed on the label, released outside it: no click.
    QTest::mousePress(label, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseRelease(label, Qt::LeftButton, {}, QPoint(500, 5));
    EXPECT_EQ(calls, 1);

    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), label);
    QTest::keyClick(label, Qt::Key_Return);
    QTest::keyClick(label, Qt::Key_Space);
    QTest::keyClick(label, Qt::Key_A);
    EXPECT_EQ(calls, 3);
    EXPECT_EQ(label->accessibleName(), QStringLiteral("mail@example.org"));
    EXPECT_EQ(label->cursor().shape(), Qt::PointingHandCursor);
}

TEST(LinkLabel, IsALinkWithAPressAndMarksKeyboardFocusOnly)
{
    QWidget window;
    window.resize(240, 80);
    auto *before = new QLineEdit(&window);
    before->setGeometry(0, 0, 200, 20);
    auto *label = new QLabel(QStringLiteral("mail@example.org"), &window);
    label->setGeometry(0, 40, 200, 20);
    int calls = 0;
    desktop::widgets::makeLink(label, [&] { ++calls; });
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    QAccessibleInterface *link = QAccessible::queryAccessibleInterface(label);
    ASSERT_TRUE(link);
    EXPECT_EQ(link->role(), QAccessible::Link);
    EXPECT_EQ(link->text(QAccessible::Name), QStringLiteral("mail@example.org"));
    QAccessibleActionInterface *actions = link->actionInterface();
    ASSERT_TRUE(actions);
    EXPECT_TRUE(actions->actionNames().contains(QAccessibleActionInterface::pressAction()));
    actions->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(calls, 1);

    const QImage unfocused = label->grab().toImage();
    QTest::mouseClick(label, Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_EQ(QApplication::focusWidget(), label);
    EXPECT_EQ(label->grab().toImage(), unfocused) << "a click shows no focus mark";
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    ASSERT_EQ(QApplication::focusWidget(), label);
    EXPECT_NE(label->grab().toImage(), unfocused) << "Tab shows the focus mark";
    before->setFocus();
    EXPECT_EQ(label->grab().toImage(), unfocused) << "the mark goes with the focus";
}

TEST(Accessible, AWindowReportedAsOneIsAWindowOrADialogAndOthersStayClients)
{
    QWidget plain;
    QWidget window;
    desktop::widgets::reportAsWindow(&window);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&window)->role(), QAccessible::Window);
    QWidget dialog;
    desktop::widgets::reportAsDialog(&dialog);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&dialog)->role(), QAccessible::Dialog);
    EXPECT_EQ(QAccessible::queryAccessibleInterface(&plain)->role(), QAccessible::Client);
}

TEST(Accessible, AMessageBoxIsAnAlert)
{
    auto box = desktop::makeMessageBox(nullptr, desktop::BoxKind::Plain, QStringLiteral("t"),
                                       QStringLiteral("Ничья"));
    EXPECT_EQ(QAccessible::queryAccessibleInterface(box.get())->role(), QAccessible::AlertMessage);
}

TEST(Announcer, TellsOneStepInOneNotificationThatNeitherShowsNorTakesTheFocus)
{
    QWidget window;
    window.resize(200, 100);
    auto *field = new QLineEdit(&window);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    field->setFocus();
    const QImage before = window.grab().toImage();

    desktop::widgets::announce(field, QStringLiteral("крестик: ряд 1, столбец 1"));
    desktop::widgets::announce(&window, QString());
    desktop::widgets::announce(&window, QStringLiteral("нолик: ряд 2, столбец 2"));
    const QList<QWidget *> added = window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly);
    ASSERT_EQ(added.size(), 2) << "one announcer per window";
    QWidget *announcer = added.at(0) == field ? added.at(1) : added.at(0);
    QAccessibleInterface *iface = QAccessible::queryAccessibleInterface(announcer);
    ASSERT_TRUE(iface);
    EXPECT_EQ(iface->role(), QAccessible::Notification);
    EXPECT_TRUE(iface->text(QAccessible::Name).isEmpty()) << "said when the step ends";
    QCoreApplication::processEvents();
    EXPECT_EQ(iface->text(QAccessible::Name),
              QStringLiteral("крестик: ряд 1, столбец 1. нолик: ряд 2, столбец 2"));

    // A later step is said on its own; a box's flush says it at once.
    desktop::widgets::announce(&window, QStringLiteral("Ничья"));
    desktop::widgets::flushAnnouncements();
    EXPECT_EQ(iface->text(QAccessible::Name), QStringLiteral("Ничья"));
    EXPECT_EQ(window.findChildren<QWidget *>(Qt::FindDirectChildrenOnly).size(), 2);

    EXPECT_EQ(QApplication::focusWidget(), field);
    EXPECT_EQ(announcer->focusPolicy(), Qt::NoFocus);
    EXPECT_TRUE(announcer->size().isEmpty());
    EXPECT_FALSE(announcer->isVisible());
    EXPECT_EQ(window.grab().toImage(), before);
}

TEST(Memo, ReadOnlyMemoTakesAKeyboardCaretAndStaysReadOnly)
{
    QWidget window;
    auto *memo = new QTextEdit(&window);
    memo->setReadOnly(true);
    memo->setPlainText(QStringLiteral("один\nдва\nтри"));
    desktop::widgets::centreLines(memo);
    auto *plain = new QPlainTextEdit(&window);
    plain->setReadOnly(true);
    plain->setPlainText(QStringLiteral("один\nдва\nтри"));
    desktop::widgets::giveKeyboardCaret(plain);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    const auto walk = [](QWidget *edit, auto line, auto text) {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Home, Qt::ControlModifier);
        EXPECT_EQ(line(), 0);
        QTest::keyClick(edit, Qt::Key_Down);
        QTest::keyClick(edit, Qt::Key_Down);
        EXPECT_EQ(line(), 2);
        QTest::keyClick(edit, Qt::Key_Up);
        EXPECT_EQ(line(), 1);
        QTest::keyClick(edit, Qt::Key_X);
        QTest::keyClick(edit, Qt::Key_Delete);
        EXPECT_EQ(text(), QStringLiteral("один\nдва\nтри"));
    };
    walk(
        memo, [&] { return memo->textCursor().blockNumber(); },
        [&] { return memo->toPlainText(); });
    walk(
        plain, [&] { return plain->textCursor().blockNumber(); },
        [&] { return plain->toPlainText(); });
    EXPECT_TRUE(memo->isReadOnly());
    EXPECT_TRUE(plain->isReadOnly());
    EXPECT_EQ(memo->document()->firstBlock().blockFormat().alignment(), Qt::AlignHCenter);
}

TEST(Timers, ArmLeavesARunningCountdownAlone)
{
    QTimer timer;
    timer.setInterval(10000);
    desktop::widgets::arm(&timer);
    ASSERT_TRUE(timer.isActive());
    QTest::qWait(30);
    const int left = timer.remainingTime();
    desktop::widgets::arm(&timer);
    EXPECT_LE(timer.remainingTime(), left);
    desktop::widgets::disarm(&timer);
    EXPECT_FALSE(timer.isActive());
}

TEST(Png, ReadsBackAsTheCanvasItWasDrawnFrom)
{
    artkit::Canvas canvas(300, 7, {10, 20, 30}); // rows longer than one stored block together
    canvas.set(299, 6, {250, 0, 5});
    std::vector<uint8_t> alpha(300 * 7, 255);
    alpha[3] = 0;
    for (const bool withAlpha : {false, true}) {
        const QImage image = QImage::fromData(
            bytesOf(artkit::png(canvas, withAlpha ? alpha : std::vector<uint8_t>{})), "PNG");
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), QSize(300, 7));
        EXPECT_EQ(image.pixelColor(0, 0), QColor(10, 20, 30));
        EXPECT_EQ(image.pixelColor(299, 6), QColor(250, 0, 5));
        EXPECT_EQ(image.pixelColor(3, 0).alpha(), withAlpha ? 0 : 255);
    }
}

} // namespace
