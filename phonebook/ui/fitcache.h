#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include <optional>

class QWidget;

namespace phonebook {

/// The caption sizes a page's fit found (the rules of fittedCaptionRules and fittedMemoRule),
/// kept for every later window and, with a file, from one start to the next: finding them
/// takes about a third of the window's start. A page's entry holds only while the digest of
/// all its fit depends on does (fitDigest).
class FitCache {
public:
    /// In memory only.
    FitCache() = default;
    /// Also read from and written to the file; a missing, unreadable or malformed file, or an
    /// entry unlike what the fit writes, holds nothing.
    explicit FitCache(QString path);

    std::optional<QString> rules(const QString &page, const QByteArray &digest) const;
    /// Writes the file anew, atomically. Should that fail, the next start finds the sizes again.
    void store(const QString &page, const QByteArray &digest, const QString &rules);

private:
    struct Entry {
        QByteArray digest;
        QString rules;
    };
    QString m_path;
    QHash<QString, Entry> m_entries;
};

/// What a page's fit depends on, as a digest: this program's build, Qt, the platform and its
/// style, the screen's scale and resolution, fontconfig's configuration and font folders,
/// the window's style sheet, and the class, name, place and text of every control on the page.
QByteArray fitDigest(const QWidget *page);

/// The cache the windows use: in memory only until the program names a file, so that a
/// window made in a test finds its sizes afresh. Naming one (or none) starts a new cache.
FitCache &fitCache();
void keepFitsIn(const QString &path);

} // namespace phonebook
