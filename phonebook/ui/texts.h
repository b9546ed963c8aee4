#pragma once

#include "desktop/desktop.h"
#include "model/result.h"

#include <QImageReader>
#include <QString>
#include <QStringList>

#include <cerrno>
#include <system_error>

// Every message of Dialmir, letter for letter as the user sees it.
namespace phonebook::texts {

inline const QString kAppTitle = QStringLiteral("Dialmir v 4.0");

// Adding a record, and saving on the edit page when the book cannot be reached.
inline const QString kSettingsNotSaved =
    QStringLiteral("Настройки не сохранены!!!Зайдите в опции!!!");
inline const QString kNoBookFile = QStringLiteral("Файл книги не указан, зайдите в опции!!!");
inline const QString kRequiredMissing =
    QStringLiteral("Не указан обязательный параметр!!!Прочтите справку!!!");

// Searching.
inline const QString kNoSearchField = QStringLiteral("Параметр поиска не задан!!!");
inline const QString kBookNotChosen = QStringLiteral("Файл книги не выбран!!!Проверте опции!!!");
inline const QString kNothingFound = QStringLiteral("Записей не найдено.");

// Book management.
inline const QString kNoFileName = QStringLiteral("Имя файла не введенно!!!");
inline const QString kBookCreated = QStringLiteral("Книга создана!");
inline const QString kNothingToDelete = QStringLiteral("Нет файлов для удаления!!!");
inline const QString kNoFileToUse = QStringLiteral("Не выбран файл для использования!!!");
inline const QString kBadFileName =
    QStringLiteral("Имя файла содержит недопустимые символы: \" * / : < > ? \\ |");
inline const QString kBookExists =
    QStringLiteral("Книга с таким именем уже есть, её записи оставлены без изменений.");
inline const QString kCannotCreateBook = QStringLiteral("Не удалось создать книгу %1: %2");
inline const QString kCannotDeleteBook =
    QStringLiteral("Не удалось удалить файл %1: %2. Он оставлен в списке.");
inline const QString kCannotDeleteConfig = QStringLiteral(
    "Книга удалена, но файл настроек удалить не удалось: %1. Выберите книгу в опциях заново.");
inline const QString kPathTooLong = QStringLiteral(
    "Путь к книге длиннее 100 символов и не поместится в настройки. Перенесите программу в "
    "папку с более коротким путём или выберите книгу с более коротким именем.");
inline const QString kCannotWriteConfig = QStringLiteral("Не удалось записать файл %1: %2");
inline const QString kRecordChanged = QStringLiteral(
    "Запись изменена другой программой!!!Ничего не сохранено, найдите запись заново!!!");
inline const QString kAmbiguousBookName = QStringLiteral(
    "Имя файла %1 записано не в UTF-8 и совпадает с именем другой книги в папке Data. Выбрать "
    "его нельзя: переименуйте файл. Удалить его можно.");
inline const QString kStaleUndoSetAside = QStringLiteral(
    "Книга %1 была изменена другой программой после сбоя записи. Незавершённая запись не "
    "отменена; сведения для её отмены сохранены в файле %2.");
// The book's own guards: its lock, its names, its undo file.
inline const QString kBookBusy = QStringLiteral(
    "В книгу сейчас пишет другая программа!!!Ничего не сохранено, повторите позже!!!");
inline const QString kBookNamedElsewhere = QStringLiteral(
    "У книги есть другие имена (жёсткие ссылки) в других папках: прерванную сбоем запись в неё "
    "нельзя было бы отменить. Ничего не сохранено; сделайте из неё отдельный файл.");
inline const QString kWritesUnprotected = QStringLiteral(
    "Рядом с книгой %1 нельзя создать файл отмены: запись в неё, прерванную сбоем, не удастся "
    "отменить.");
inline const QString kTextNotStorable =
    QStringLiteral("Текст содержит символы, которые нельзя сохранить в книге.");

/// The platform's reason for a failed file operation, as a Russian clause.
inline QString systemErrorClause(std::error_code code)
{
    switch (code.value()) {
    case ENOENT:
        return QStringLiteral("файл или папка не найдены");
    case EACCES:
    case EPERM:
        return QStringLiteral("нет прав доступа");
    case EISDIR:
        return QStringLiteral("это папка");
    case ENOTDIR:
        return QStringLiteral("часть пути — не папка");
    case ENOSPC:
        return QStringLiteral("на диске нет места");
    case EDQUOT:
        return QStringLiteral("превышена дисковая квота");
    case EROFS:
        return QStringLiteral("диск только для чтения");
    case EEXIST:
        return QStringLiteral("файл уже существует");
    case ENAMETOOLONG:
        return QStringLiteral("слишком длинное имя");
    case ELOOP:
        return QStringLiteral("слишком много символических ссылок");
    case EBUSY:
    case ETXTBSY:
        return QStringLiteral("файл занят");
    case EFBIG:
        return QStringLiteral("файл слишком велик");
    case EIO:
        return QStringLiteral("ошибка ввода-вывода");
    default:
        break;
    }
    return QStringLiteral("системная ошибка %1").arg(code.value());
}

/// Why a storage operation failed, as the clause that goes on after the messages above.
inline QString storageFailureClause(const StorageError &error)
{
    if (error.system)
        return systemErrorClause(error.system);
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
    case StorageFailure::RecordChanged:
        return QStringLiteral("запись изменена другой программой");
    case StorageFailure::TooLarge:
        return QStringLiteral("файл слишком велик");
    case StorageFailure::AmbiguousName:
        return QStringLiteral("имя совпадает с именем другого файла");
    case StorageFailure::DeleteFailed:
        break;
    }
    return QStringLiteral("файл не удаляется");
}

// Start-up.
inline const QString kCannotLoadIcon = QStringLiteral("Не удалось загрузить значок %1: %2");
/// Why the icon file was not read at all, as the clause that goes on after kCannotLoadIcon.
inline QString iconFileClause(const StorageError &error)
{
    if (error.failure == StorageFailure::CannotOpen && !error.system)
        return QStringLiteral("это не обычный файл");
    return storageFailureClause(error);
}
/// Why the window icon could not be read, as the clause that goes on after kCannotLoadIcon.
inline QString imageFailureClause(QImageReader::ImageReaderError error)
{
    switch (error) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("файл не найден");
    case QImageReader::DeviceError:
        return QStringLiteral("файл не читается");
    case QImageReader::UnsupportedFormatError:
        return QStringLiteral("формат файла не поддерживается");
    case QImageReader::InvalidDataError:
        return QStringLiteral("файл повреждён");
    case QImageReader::UnknownError:
        break;
    }
    return QStringLiteral("неизвестная ошибка");
}
inline const QString kCannotPlaySound = QStringLiteral("Не удалось воспроизвести звук: %1");

/// Why the start-up sound failed, as the clause that goes on after kCannotPlaySound.
inline QString soundFailureClause(desktop::SoundFailure failure, const QString &path)
{
    using Reason = desktop::SoundFailure::Reason;
    switch (failure.reason) {
    case Reason::Missing:
        return QStringLiteral("файл %1 не найден").arg(path);
    case Reason::NotRegularFile:
        return QStringLiteral("%1 — не обычный файл").arg(path);
    case Reason::TooLarge:
        return QStringLiteral("файл %1 слишком велик для звука").arg(path);
    case Reason::CannotOpen:
        return QStringLiteral("файл %1 не открывается").arg(path);
    case Reason::NotWave:
        return QStringLiteral("%1 — не звуковой файл WAV").arg(path);
    case Reason::NoDevice:
        return QStringLiteral("нет звукового устройства");
    case Reason::FormatRefused:
        return QStringLiteral("звуковое устройство не принимает формат файла %1").arg(path);
    case Reason::DeviceFailed:
        break;
    }
    return QStringLiteral("сбой звукового устройства");
}

// What a screen reader says of the add page's progress bars (their fields' captions first)
// and of the last one, which stands for the whole record.
inline const QString kFieldBarName = QStringLiteral("%1: ход записи");
inline const QString kRecordBarName = QStringLiteral("Вся запись: ход записи");
inline const QString kBookInUseName = QStringLiteral("Книга в работе: %1");

// The help page, line by line; the blanks at some line ends belong to the text.
inline const QStringList kHelpLines = {
    QStringLiteral("Dialmir v4.0  от Vandrel"),
    QStringLiteral("ВНИМАНИЕ!!!"),
    QStringLiteral("ПРОГРАММА РАССЧИТАНА НА РАЗРЕШЕНИЕ "),
    QStringLiteral("НЕ МЕНЕЕ 1024 НА 768"),
    QStringLiteral("Программа проста в использовании: главное "),
    QStringLiteral("разобраться с вкладкой ОПЦИИ.  "),
    QStringLiteral("После того, как вы создадите свою телефонную книгу, "),
    QStringLiteral("нажмите на надпись 'Список' в левом верхнем углу "),
    QStringLiteral("вкладки."),
    QStringLiteral("Далее нажмите на кнопку 'Обновить' и в списке выбора "),
    QStringLiteral("укажите файл вашей телефонной книги."),
    QStringLiteral("Затем сохраните настройки. После этого, при "),
    QStringLiteral("последующих запусках Dialmir v4.0, программа сама "),
    QStringLiteral("выбирает ваш файл."),
    QStringLiteral("Для записи обязательно ввести ФАМИЛИЮ, ИМЯ или "),
    QStringLiteral("ОТЧЕСТВО + ТЕЛЕФОН, E-MAIL или ICQ. "),
    QStringLiteral("Для удаления записи сотрите все поля на вкладке "),
    QStringLiteral("'Изменить' и нажмите на кнопку 'Сохранить'."),
};

} // namespace phonebook::texts
