/*
 * Keeps the font rules found for each page from one run to the next, in one JSON file. fitDigest()
 * condenses what a page's rules depend on: a part worked out once per run, then the page's own
 * controls. rules() answers only for an equal digest, and store() replaces a page's entry and
 * writes the file again. Both work on entries in memory, filled when a FitCache is built. One
 * shared cache is reached through fitCache() and swapped by keepFitsIn().
 */
#include "ui/fitcache.h"

#include "desktop/plainfile.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSaveFile>
#include <QStyle>
#include <QWidget>

#include <fontconfig/fontconfig.h>

#include <algorithm>
#include <memory>

namespace phonebook {
namespace {

// Stored in the file and also hashed into each digest; a file with another value here is ignored
// whole.
constexpr auto kFormat = "dialmir caption fits 1";
// The fit's own file holds a few kilobytes.
constexpr qint64 kMaxFileSize = 1 << 20;

// Only what the fit writes is taken back: a control's font, nothing else a style sheet could
// say.
bool looksFitted(const QString &rules)
{
    // Passes a line such as: #GroupBox1 #Label1 { font: bold normal 13px "Sans"; }. The family may
    // hold no quote, backslash, brace or semicolon, so it cannot end early and start a second
    // declaration.
    static const QRegularExpression rule(QStringLiteral(
        R"(^#\w+( #\w+)* \{ font: (bold|normal) (italic|normal) \d{1,3}px "[^"\\{};]+"; \}$)"));
    // One line that does not match refuses the whole text; an empty text has no lines and passes.
    const QStringList lines = rules.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    return std::all_of(lines.begin(), lines.end(),
                       [](const QString &line) { return rule.match(line).hasMatch(); });
}

void addFile(QCryptographicHash &hash, const QString &path)
{
    // Path, size and time stand for the content, which is not read.
    const QFileInfo info(path);
    hash.addData(path.toUtf8());
    hash.addData(QByteArray::number(info.size()));
    hash.addData(QByteArray::number(info.lastModified().toMSecsSinceEpoch()));
}

// fontconfig's files and folders: a font installed, removed or replaced changes its folder's
// time, and a change to the rendering settings its configuration file's.
void addFontconfig(QCryptographicHash &hash)
{
    // A null argument means fontconfig's current configuration.
    for (FcStrList *list : {FcConfigGetConfigFiles(nullptr), FcConfigGetFontDirs(nullptr)}) {
        if (!list)
            continue;
        // The strings belong to the list, so each is used before the list is released.
        while (const FcChar8 *path = FcStrListNext(list))
            addFile(hash, QString::fromUtf8(reinterpret_cast<const char *>(path)));
        FcStrListDone(list);
    }
}

// The same for every page of a run.
QByteArray runDigest()
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(kFormat);
    // This build: its form, captions, faces and way of fitting.
    addFile(hash, QCoreApplication::applicationFilePath());
    hash.addData(qVersion());
    hash.addData(QGuiApplication::platformName().toUtf8());
    hash.addData(QApplication::style()->name().toUtf8());
    addFontconfig(hash);
    return hash.result();
}

} // namespace

FitCache::FitCache(QString path) : m_path(std::move(path))
{
    // Only a plain file: a FIFO put in its place must not stop the start.
    QByteArray bytes;
    // A result that tests true ends the loading with no entries.
    if (desktop::readPlainFile(m_path, kMaxFileSize, bytes))
        return;
    // Bytes that are not JSON give an empty object, which the format check then turns away.
    const QJsonObject root = QJsonDocument::fromJson(bytes).object();
    if (root.value(QStringLiteral("format")).toString() != QLatin1String(kFormat))
        return;
    const QJsonObject pages = root.value(QStringLiteral("pages")).toObject();
    for (auto it = pages.begin(); it != pages.end(); ++it) {
        const QJsonObject entry = it.value().toObject();
        const QString rules = entry.value(QStringLiteral("rules")).toString();
        const QByteArray digest =
            QByteArray::fromHex(entry.value(QStringLiteral("digest")).toString().toLatin1());
        // Entries are judged one by one, so a bad one costs only its own page. With {"rules": 1}
        // the rules read as empty text and would pass; the missing digest refuses it.
        if (!digest.isEmpty() && looksFitted(rules))
            m_entries.insert(it.key(), {digest, rules});
    }
}

std::optional<QString> FitCache::rules(const QString &page, const QByteArray &digest) const
{
    // An unknown page and an outdated entry look the same to the caller, while empty rules are
    // still an answer.
    const auto it = m_entries.constFind(page);
    if (it == m_entries.constEnd() || it->digest != digest)
        return std::nullopt;
    return it->rules;
}

void FitCache::store(const QString &page, const QByteArray &digest, const QString &rules)
{
    // Memory comes first: the entry serves this run even if no file is written.
    m_entries.insert(page, {digest, rules});
    if (m_path.isEmpty())
        return;
    QJsonObject pages;
    for (auto it = m_entries.constBegin(); it != m_entries.constEnd(); ++it)
        pages.insert(it.key(), QJsonObject{{QStringLiteral("digest"),
                                            QString::fromLatin1(it->digest.toHex())},
                                           {QStringLiteral("rules"), it->rules}});
    const QJsonObject root{{QStringLiteral("format"), QLatin1String(kFormat)},
                           {QStringLiteral("pages"), pages}};
    QDir().mkpath(QFileInfo(m_path).absolutePath());
    // QSaveFile puts the new content in place only on commit, so a write that fails leaves the
    // previous file whole.
    QSaveFile file(m_path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QJsonDocument(root).toJson(QJsonDocument::Compact));
        file.commit();
    }
}

QByteArray fitDigest(const QWidget *page)
{
    // Worked out at the first call and then held, so the application object must exist by then.
    static const QByteArray run = runDigest();
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData(run);
    hash.addData(QByteArray::number(page->devicePixelRatioF()));
    hash.addData(QByteArray::number(page->logicalDpiX()) + ' ' +
                 QByteArray::number(page->logicalDpiY()));
    hash.addData(page->window()->styleSheet().toUtf8());
    for (const QWidget *control : page->findChildren<QWidget *>()) {
        const QRect place = control->geometry();
        // A QLabel named Label1 at 8,16 adds "QLabel Label1 8,16 100x20" and then its caption;
        // moving it by one pixel changes the digest.
        hash.addData(
            QStringLiteral("\n%1 %2 %3,%4 %5x%6 ")
                .arg(QLatin1String(control->metaObject()->className()), control->objectName())
                .arg(place.x())
                .arg(place.y())
                .arg(place.width())
                .arg(place.height())
                .toUtf8());
        // The captions, and the help memo's text; not what the user typed.
        if (qobject_cast<const QAbstractButton *>(control) || qobject_cast<const QLabel *>(control))
            hash.addData(control->property("text").toString().toUtf8());
        else if (const auto *memo = qobject_cast<const QPlainTextEdit *>(control))
            hash.addData(memo->toPlainText().toUtf8());
    }
    return hash.result();
}

namespace {
std::unique_ptr<FitCache> &current()
{
    // Built on first use; the reference to the pointer lets keepFitsIn() exchange the cache.
    static std::unique_ptr<FitCache> cache = std::make_unique<FitCache>();
    return cache;
}
} // namespace

FitCache &fitCache()
{
    // The reference holds only until the next keepFitsIn(), which destroys this cache.
    return *current();
}

void keepFitsIn(const QString &path)
{
    // The new cache has read its file before the old one goes; entries are not carried over.
    current() = path.isEmpty() ? std::make_unique<FitCache>() : std::make_unique<FitCache>(path);
}

} // namespace phonebook
