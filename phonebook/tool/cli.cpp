#include "tool/cli.h"

#include "exchange/bookfile.h"
#include "exchange/exchange.h"
#include "exchange/utf8.h"
#include "tool/texts.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace phonebook::tool {

namespace {

using exchange::Format;

// Larger than any address book a person keeps; a guard against reading a disk image.
constexpr std::int64_t kInputLimit = std::int64_t{512} << 20;

struct Options {
    std::string command;
    std::vector<std::string> positional;
    std::optional<Format> format;
    std::optional<std::string> output;
    std::optional<std::string> into;
    bool shorten = false;
    bool dryRun = false;
    bool create = false;
    bool help = false;
    bool version = false;
};

class Tool {
public:
    Tool(std::istream &in, std::ostream &out, std::ostream &err, std::string_view version)
        : m_in(in), m_out(out), m_err(err), m_version(version)
    {
    }

    int run(const std::vector<std::string> &args)
    {
        Options options;
        if (!parse(args, options))
            return kFailed;
        if (options.help) {
            m_out << texts::kUsage;
            return kDone;
        }
        if (options.version) {
            m_out << texts::kProgram << ' ' << m_version << '\n';
            return kDone;
        }
        if (options.command == "check")
            return check(options);
        if (options.command == "export")
            return exportBook(options);
        return importFile(options);
    }

private:
    int fail(std::string_view line)
    {
        say(line);
        return kFailed;
    }
    void say(std::string_view line)
    {
        if (m_holding) {
            m_held.append(texts::kProgram).append(": ").append(line) += '\n';
            return;
        }
        m_err << texts::kProgram << ": " << line << '\n';
    }

    bool parse(const std::vector<std::string> &args, Options &options)
    {
        bool optionsEnd = false;
        std::vector<std::string> given; // options seen, to check them against the command
        for (std::size_t i = 0; i < args.size(); ++i) {
            std::string arg = args[i];
            if (optionsEnd || arg == "-" || !arg.starts_with('-')) {
                if (options.command.empty())
                    options.command = arg;
                else
                    options.positional.push_back(arg);
                continue;
            }
            if (arg == "--") {
                optionsEnd = true;
                continue;
            }
            std::optional<std::string> inlineValue;
            if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string::npos) {
                inlineValue = arg.substr(eq + 1);
                arg.resize(eq);
            }
            const auto value = [&]() -> std::optional<std::string> {
                if (inlineValue)
                    return inlineValue;
                if (i + 1 < args.size())
                    return args[++i];
                say(texts::optionNeedsValue(arg));
                return std::nullopt;
            };
            static constexpr std::pair<std::string_view, bool Options::*> kFlags[] = {
                {"-h", &Options::help},           {"--help", &Options::help},
                {"--version", &Options::version}, {"--shorten", &Options::shorten},
                {"--dry-run", &Options::dryRun},  {"--create", &Options::create},
            };
            const auto flag = std::find_if(std::begin(kFlags), std::end(kFlags),
                                           [&](const auto &known) { return known.first == arg; });
            if (flag != std::end(kFlags)) {
                if (inlineValue) { // a flag takes no value
                    say(texts::unknownOption(args[i]));
                    return false;
                }
                options.*(flag->second) = true;
            } else if (arg == "--format") {
                const auto v = value();
                if (!v)
                    return false;
                if (*v == "vcard")
                    options.format = Format::VCard;
                else if (*v == "csv")
                    options.format = Format::Csv;
                else {
                    say(texts::badFormat(*v));
                    return false;
                }
            } else if (arg == "-o" || arg == "--output") {
                if (!(options.output = value()))
                    return false;
            } else if (arg == "--into") {
                if (!(options.into = value()))
                    return false;
            } else {
                say(texts::unknownOption(args[i]));
                return false;
            }
            // Given twice, one of the two would be dropped silently.
            const auto longName = [](const std::string &name) -> std::string {
                return name == "-o" ? "--output" : name == "-h" ? "--help" : name;
            };
            if (std::any_of(given.begin(), given.end(), [&](const std::string &seen) {
                    return longName(seen) == longName(arg);
                })) {
                say(texts::optionTwice(arg));
                return false;
            }
            given.push_back(arg);
        }
        if (options.help || options.version)
            return true;
        if (options.command.empty()) {
            say(texts::kNoCommand);
            return false;
        }
        std::vector<std::string_view> allowed;
        if (options.command == "check") {
        } else if (options.command == "export") {
            allowed = {"--format", "-o", "--output"};
        } else if (options.command == "import") {
            allowed = {"--format", "--into", "--shorten", "--dry-run", "--create"};
        } else {
            say(texts::unknownCommand(options.command));
            return false;
        }
        for (const std::string &option : given) {
            if (std::find(allowed.begin(), allowed.end(), option) == allowed.end()) {
                say(texts::optionNotFor(option, options.command));
                return false;
            }
        }
        if (options.positional.empty()) {
            say(options.command == "import" ? texts::kNoInput : texts::kNoBook);
            return false;
        }
        if (options.positional.size() > 1) {
            say(texts::extraArgument(options.positional[1]));
            return false;
        }
        if (options.command == "export" && !options.format) {
            say(texts::kNoExportFormat);
            return false;
        }
        if (options.command == "import" && !options.into) {
            say(texts::kNoInto);
            return false;
        }
        return true;
    }

    // What the storage found on its way: told whatever the outcome, not held back.
    void tellNotices()
    {
        const StorageNotices notices = m_storage.TakeNotices();
        for (const StaleUndo &stale : notices.setAside)
            m_err << texts::kProgram << ": "
                  << texts::staleUndoSetAside(stale.bookPath, stale.setAsidePath) << '\n';
        for (const std::string &book : notices.unprotected)
            m_err << texts::kProgram << ": " << texts::writesUnprotected(book) << '\n';
    }

    static int errorNumber(const StorageError &error) { return error.system.value(); }

    std::string bookFailure(const StorageError &error, const std::string &book)
    {
        switch (error.failure) {
        case StorageFailure::Missing:
            return texts::bookMissing(book);
        case StorageFailure::CannotOpen:
            return texts::bookCannotOpen(book, errorNumber(error));
        case StorageFailure::ReadFailed:
            return texts::bookCannotRead(book, errorNumber(error));
        case StorageFailure::AlreadyExists:
            return texts::bookCannotCreate(book, errorNumber(error));
        case StorageFailure::TooLarge:
            return texts::bookTooLarge(book);
        case StorageFailure::WriteFailed:
            // Another copy's write held the book longer than a write waits for it.
            if (error.system == std::errc::file_exists ||
                error.system == std::errc::operation_would_block)
                return texts::bookBusy(book);
            if (error.system == std::errc::too_many_links)
                return texts::bookNamedElsewhere(book);
            return texts::bookCannotWrite(book, errorNumber(error));
        default:
            return texts::bookCannotWrite(book, errorNumber(error));
        }
    }

    int check(const Options &options)
    {
        const std::string &book = options.positional[0];
        const auto result = exchange::CheckBook(book);
        // check opens the book for reading only
        if (!result && result.error().failure == StorageFailure::CannotOpen)
            return fail(texts::bookCannotOpenForReading(book, errorNumber(result.error())));
        if (!result)
            return fail(bookFailure(result.error(), book));
        const exchange::BookCheck &check = result.value();
        m_out << texts::checkSummary(book, check.records, check.blankRecords, check.size) << '\n';
        for (const auto &problem : check.problems) {
            m_out << texts::recordAt(problem.record,
                                     texts::kFieldLabels[static_cast<int>(problem.field)]);
            if (problem.kind == exchange::FieldProblem::Kind::LengthAboveCapacity)
                m_out << texts::lengthAboveCapacity(problem.length) << '\n';
            else
                m_out << texts::bytesBehindText(problem.length, problem.nonZeroBytes) << '\n';
        }
        std::size_t count = check.problems.size();
        if (check.trailingBytes > 0) {
            m_out << texts::trailingPart(check.trailingBytes, check.size - check.trailingBytes)
                  << '\n';
            ++count;
        }
        if (check.undoLeft) {
            m_out << texts::undoLeft(book + ".undo") << '\n';
            ++count;
        }
        m_out << (check.sound() ? std::string(texts::kBookSound) : texts::problemsFound(count))
              << '\n';
        return check.sound() ? kDone : kReported;
    }

    // A control character would break the one line a report is, and a value of megabytes
    // would bury it: values are echoed up to a readable length, longer than any name the book
    // holds (three fields of 90 characters).
    static std::string printable(std::string_view text)
    {
        constexpr std::size_t kEchoed = 300;
        std::string out = exchange::detail::shortened(text, kEchoed);
        for (char &c : out) {
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
                c = ' ';
        }
        return out;
    }

    static std::string characterList(const std::vector<char32_t> &characters)
    {
        std::string list;
        for (const char32_t c : characters) {
            if (!list.empty())
                list += ", ";
            char code[16];
            std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
            if (c < 0x20 || (c >= 0x7F && c < 0xA0)) {
                list += code;
            } else {
                std::string glyph;
                exchange::detail::appendUtf8(glyph, c);
                list += texts::quoted(glyph) + " (" + code + ")";
            }
        }
        return list;
    }

    struct OutputFile {
        int fd = -1;
        /// Written straight to: a pipe or a character device, never replaced.
        bool direct = false;
        /// The file replaced at the end (a symbolic link's target), and the temporary beside it.
        std::string target;
        std::string temp;
    };

    // Where -o leads: a pipe or a character device is written to as it is; a regular file, or
    // a name free, is written beside it under a temporary name that then replaces it, keeping
    // its mode and, where allowed, its owner; a symbolic link leads to its target, replaced in
    // the target's folder. Anything else is refused. Gives the message of a refusal.
    static std::optional<std::string> openOutput(const std::string &book, const std::string &name,
                                                 OutputFile &output)
    {
        struct stat bookStat {
        }, outStat{};
        if (::stat(book.c_str(), &bookStat) == 0 && ::stat(name.c_str(), &outStat) == 0 &&
            bookStat.st_dev == outStat.st_dev && bookStat.st_ino == outStat.st_ino)
            return texts::outputIsBook(name);
        output.target = name;
        struct stat st {};
        bool exists = false;
        for (int hops = 0;; ++hops) {
            if (::lstat(output.target.c_str(), &st) < 0) {
                if (errno != ENOENT)
                    return texts::outputCannotWrite(name, errno);
                break;
            }
            if (!S_ISLNK(st.st_mode)) {
                exists = true;
                break;
            }
            if (hops == 40)
                return texts::outputCannotWrite(name, ELOOP);
            std::string link(4096, '\0');
            const ssize_t n = ::readlink(output.target.c_str(), link.data(), link.size());
            if (n < 0)
                return texts::outputCannotWrite(name, errno);
            link.resize(static_cast<std::size_t>(n));
            const auto slash = output.target.rfind('/');
            output.target = link.starts_with('/') || slash == std::string::npos
                                ? link
                                : output.target.substr(0, slash + 1) + link;
        }
        if (exists && (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode))) {
            output.direct = true;
            do
                output.fd = ::open(output.target.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
            while (output.fd < 0 && errno == EINTR);
            return output.fd < 0 ? std::optional(texts::outputCannotWrite(name, errno))
                                 : std::nullopt;
        }
        if (exists && !S_ISREG(st.st_mode))
            return texts::outputNotPlain(name);
        // Written beside the target and renamed over it at the end, so that a failure leaves an
        // earlier file of the name whole.
        output.temp = output.target + ".part";
        output.fd = ::open(output.temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC,
                           exists ? st.st_mode & 0600 : 0666);
        if (output.fd < 0)
            return errno == EEXIST ? texts::outputTempExists(output.target)
                                   : texts::outputCannotWrite(name, errno);
        if (exists) {
            // The owner first: a change of owner clears the set-id bits the mode then restores.
            if (::fchown(output.fd, st.st_uid, st.st_gid) < 0 && errno != EPERM) {
                const int error = errno;
                ::close(output.fd);
                ::unlink(output.temp.c_str());
                return texts::outputCannotWrite(name, error);
            }
            ::fchmod(output.fd, st.st_mode & 07777);
        }
        return std::nullopt;
    }

    int exportBook(const Options &options)
    {
        const std::string &book = options.positional[0];
        const bool toFile = options.output && *options.output != "-";
        OutputFile output;
        if (toFile) {
            if (auto refused = openOutput(book, *options.output, output))
                return fail(*refused);
        }
        const int fd = output.fd;
        const std::string &temp = output.temp;
        int writeError = 0;
        const auto sink = [&](std::string_view piece) {
            if (!toFile) {
                m_out.write(piece.data(), static_cast<std::streamsize>(piece.size()));
                m_out.flush();
                writeError = m_out ? 0 : EIO;
                return static_cast<bool>(m_out);
            }
            while (!piece.empty()) {
                const ssize_t n = ::write(fd, piece.data(), piece.size());
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    writeError = errno;
                    return false;
                }
                piece.remove_prefix(static_cast<std::size_t>(n));
            }
            return true;
        };
        const auto outcome =
            exchange::ExportBook(m_storage, book, options.format.value_or(Format::VCard), sink);
        tellNotices();
        if (toFile) {
            bool done = outcome.ok();
            // A pipe or a device takes no sync; a file is synced before it replaces the old one.
            if (done && !output.direct && ::fsync(fd) < 0) {
                writeError = errno;
                done = false;
            }
            if (::close(fd) < 0 && done) {
                writeError = errno;
                done = false;
            }
            if (done && !output.direct && ::rename(temp.c_str(), output.target.c_str()) < 0) {
                writeError = errno;
                done = false;
            }
            if (!done && !output.direct)
                ::unlink(temp.c_str());
            if (!done && !outcome.bookError)
                return fail(texts::outputCannotWrite(*options.output, writeError));
        }
        if (outcome.bookError)
            return fail(bookFailure(*outcome.bookError, book));
        if (outcome.outputFailed)
            return fail(texts::outputCannotWrite("-", writeError));
        for (const auto &loss : outcome.losses)
            say(texts::recordAt(loss.record, texts::kFieldLabels[static_cast<int>(loss.field)]) +
                texts::charactersNotCarried(characterList(loss.characters)));
        if (outcome.blank > 0)
            say(texts::blankLeftOut(outcome.blank));
        say(texts::exported(outcome.written));
        return outcome.losses.empty() ? kDone : kReported;
    }

    // The whole input; nothing and a message said when it cannot be had.
    std::optional<std::string> readInput(const std::string &file)
    {
        std::string bytes;
        if (file == "-") {
            char buffer[1 << 16];
            while (m_in.read(buffer, sizeof buffer) || m_in.gcount() > 0) {
                bytes.append(buffer, static_cast<std::size_t>(m_in.gcount()));
                if (static_cast<std::int64_t>(bytes.size()) > kInputLimit) {
                    say(texts::inputTooLarge(file));
                    return std::nullopt;
                }
            }
            return bytes;
        }
        const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
        if (fd < 0) {
            say(errno == ENOENT ? texts::inputMissing(file) : texts::inputCannotRead(file, errno));
            return std::nullopt;
        }
        struct stat st {};
        int error = ::fstat(fd, &st) < 0 ? errno : 0;
        if (!error && !S_ISREG(st.st_mode))
            error = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        if (!error && st.st_size > kInputLimit) {
            ::close(fd);
            say(texts::inputTooLarge(file));
            return std::nullopt;
        }
        if (!error) {
            bytes.resize(static_cast<std::size_t>(st.st_size));
            std::size_t done = 0;
            while (done < bytes.size()) {
                const ssize_t n = ::read(fd, bytes.data() + done, bytes.size() - done);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0) {
                    error = errno;
                    break;
                }
                if (n == 0)
                    break;
                done += static_cast<std::size_t>(n);
            }
            bytes.resize(done);
        }
        ::close(fd);
        if (error) {
            say(texts::inputCannotRead(file, error));
            return std::nullopt;
        }
        return bytes;
    }

    static std::optional<Format> guessFormat(const std::string &file, std::string_view bytes)
    {
        const auto dot = file.rfind('.');
        const std::string extension =
            dot == std::string::npos ? "" : exchange::detail::upperAscii(file.substr(dot + 1));
        if (extension == "VCF" || extension == "VCARD")
            return Format::VCard;
        if (extension == "CSV")
            return Format::Csv;
        if (bytes.starts_with("\xEF\xBB\xBF"))
            bytes.remove_prefix(3);
        while (!bytes.empty() && (bytes.front() == '\r' || bytes.front() == '\n' ||
                                  bytes.front() == ' ' || bytes.front() == '\t'))
            bytes.remove_prefix(1);
        if (exchange::detail::equalsIgnoringCase(bytes.substr(0, 11), "BEGIN:VCARD"))
            return Format::VCard;
        if (bytes.starts_with("Фамилия,"))
            return Format::Csv;
        return std::nullopt;
    }

    static std::string readFailureText(const exchange::ReadError &error)
    {
        using exchange::ReadFailure;
        switch (error.failure) {
        case ReadFailure::NotText:
            return std::string(texts::kNotText);
        case ReadFailure::UnknownCharset:
            return texts::unknownCharset(printable(error.detail));
        case ReadFailure::NotInCharset:
            return texts::notInCharset(printable(error.detail));
        case ReadFailure::LineOutsideCard:
            return std::string(texts::kLineOutsideCard);
        case ReadFailure::EndWithoutBegin:
            return std::string(texts::kEndWithoutBegin);
        case ReadFailure::NestedCard:
            return std::string(texts::kNestedCard);
        case ReadFailure::CardNotClosed:
            return std::string(texts::kCardNotClosed);
        case ReadFailure::BadLine:
            return std::string(texts::kBadLine);
        case ReadFailure::NoContacts:
            return std::string(texts::kNoContacts);
        case ReadFailure::BadHeader:
            return std::string(texts::kBadHeader);
        case ReadFailure::WrongColumnCount:
            return error.detail.empty() ? texts::wrongColumnCount(error.count)
                                        : texts::wrongColumnCountOf(error.count, error.detail);
        case ReadFailure::UnclosedQuote:
            return std::string(texts::kUnclosedQuote);
        case ReadFailure::TextAfterQuote:
            break;
        }
        return std::string(texts::kTextAfterQuote);
    }

    static std::string nameOf(const exchange::Contact &contact)
    {
        std::string name;
        for (const BookField f :
             {BookField::Surname, BookField::FirstName, BookField::Patronymic}) {
            const std::string &part = contact.values.field(f);
            if (part.empty())
                continue;
            if (!name.empty())
                name += ' ';
            name += part;
        }
        return printable(name.empty() ? contact.formattedName : name);
    }

    // What the reader skipped or took as it stands, and CSV columns without a field (gathered
    // into columns); false for the other kinds.
    bool tellRead(const std::string &who, const exchange::LeftOut &left, std::string &columns)
    {
        using Why = exchange::LeftOut::Why;
        const std::string property = printable(left.property);
        switch (left.why) {
        case Why::NotPreferred:
            say(who + texts::notPreferred(texts::whatOf(left.property), printable(left.value)));
            return true;
        case Why::Column:
            columns += (columns.empty() ? "" : ", ") + texts::quoted(property);
            return true;
        case Why::Comment:
            say(who + texts::lineSkipped(left.line, texts::kComment));
            return true;
        case Why::Continuation:
            say(who + texts::lineSkipped(left.line, texts::continuation(property)));
            return true;
        case Why::Unreadable:
            say(who +
                texts::lineSkipped(left.line, texts::unreadable(property, printable(left.value))));
            return true;
        case Why::UnknownCharset:
            say(who + texts::lineSkipped(left.line,
                                         texts::unknownCharsetOf(property, printable(left.value))));
            return true;
        case Why::BadQuotedPrintable:
            say(who + texts::atLineOf(left.line, property) +
                texts::badQuotedPrintable(printable(left.value)));
            return true;
        case Why::NotFirst:
        case Why::NoPlace:
            break;
        }
        return false;
    }

    // Every value of the contact that does not reach the book, one line each; whether any.
    bool reportContact(const exchange::Contact &contact, const exchange::PlannedContact &plan,
                       bool shorten)
    {
        const std::string who = texts::contactName(nameOf(contact), contact.line);
        std::string noPlace;
        std::string columns;
        for (const auto &left : contact.leftOut) {
            if (tellRead(who, left, columns))
                continue;
            if (left.why == exchange::LeftOut::Why::NotFirst) {
                say(who + texts::notFirst(texts::whatOf(left.property), printable(left.value)));
                continue;
            }
            const std::string item =
                left.value.empty() ? left.property
                                   : left.property + " " + texts::quoted(printable(left.value));
            if (noPlace.find(item) == std::string::npos)
                noPlace += (noPlace.empty() ? "" : ", ") + item;
        }
        if (!noPlace.empty())
            say(who + texts::noPlace(noPlace));
        if (!columns.empty())
            say(who + texts::columnsNoPlace(columns));
        for (const auto &controls : plan.controls)
            say(who + texts::fieldLabel(texts::kFieldLabels[static_cast<int>(controls.field)]) +
                texts::controlsDropped(characterList(controls.characters)));
        for (const auto &issue : plan.issues) {
            const std::string field =
                texts::fieldLabel(texts::kFieldLabels[static_cast<int>(issue.field)]);
            if (!issue.unholdable.empty())
                say(who + field + texts::unholdable(characterList(issue.unholdable)) +
                    std::string(shorten ? texts::kDropped : texts::kNotImported));
            if (issue.length > 0)
                say(who + field + texts::tooLong(issue.length) +
                    std::string(shorten ? texts::kCut : texts::kNotImported));
        }
        if (plan.blank)
            say(who + std::string(texts::kBlankContact));
        return !contact.leftOut.empty() || !plan.issues.empty() || !plan.controls.empty() ||
               plan.blank;
    }

    // As the book list takes them: ending in ".dm", in any letter case.
    static bool isBookName(const std::string &book)
    {
        const auto slash = book.rfind('/');
        const std::string name = slash == std::string::npos ? book : book.substr(slash + 1);
        return name.size() > 3 &&
               exchange::detail::upperAscii(name.substr(name.size() - 3)) == ".DM";
    }

    int importFile(const Options &options)
    {
        const std::string &file = options.positional[0];
        const std::string &book = *options.into;
        // Only a book is ever written to: not another address book, nor the input itself.
        if (!isBookName(book))
            return fail(texts::intoNotBook(book));
        if (file != "-" && exchange::SameFile(file, book))
            return fail(texts::inputIsBook(file));
        const auto bytes = readInput(file);
        if (!bytes)
            return kFailed;
        const auto format = options.format ? options.format : guessFormat(file, *bytes);
        if (!format)
            return fail(texts::formatUnknown(file));
        const int lookup = exchange::PathLookup(book);
        const bool lookupFailed = lookup != 0 && lookup != ENOENT && lookup != ENOTDIR;
        const bool writing = !options.dryRun && !lookupFailed && (lookup == 0 || options.create);
        // What each contact leaves out is told once the whole file is known to be readable.
        bool reported = false;
        m_holding = true;
        const auto outcome = exchange::ImportInWindows(
            writing ? &m_storage : nullptr, book, *bytes, *format, options.shorten,
            [&](const exchange::Contact &contact, const exchange::PlannedContact &plan) {
                reported = reportContact(contact, plan, options.shorten) || reported;
            },
            options.create);
        m_holding = false;
        tellNotices();
        if (outcome.error) {
            m_held.clear();
            // A file without a single card has no line to point at.
            const std::string shown = file == "-" ? std::string(texts::kStandardInput) : file;
            const std::string where = outcome.error->failure == exchange::ReadFailure::NoContacts
                                          ? texts::quoted(shown) + ": "
                                          : texts::atLine(shown, outcome.error->line);
            return fail(where + readFailureText(*outcome.error) +
                        std::string(texts::kNothingWritten));
        }
        if (outcome.recordError) {
            m_held.clear();
            return fail(bookFailure(*outcome.recordError, book));
        }
        if (lookupFailed) {
            m_held.clear();
            return fail(texts::bookLookupFailed(book, lookup));
        }
        if (!options.create && lookup != 0) {
            m_held.clear();
            return fail(texts::bookMissingForImport(book));
        }
        m_err << m_held;
        m_held.clear();
        if (outcome.bookError)
            return fail(bookFailure(*outcome.bookError, book));
        const std::size_t accepted = outcome.accepted;
        const std::size_t skipped = static_cast<std::size_t>(outcome.contacts) - accepted;
        m_out << (options.dryRun ? texts::wouldImport(accepted, book)
                                 : texts::imported(accepted, book))
              << '\n';
        if (skipped > 0)
            say(texts::skipped(skipped));
        return reported ? kReported : kDone;
    }

    std::istream &m_in;
    std::ostream &m_out;
    std::ostream &m_err;
    std::string_view m_version;
    const Storage m_storage{"."};
    // Lines said while m_holding, kept back until it is known whether they stand.
    bool m_holding = false;
    std::string m_held;
};

} // namespace

int Run(const std::vector<std::string> &args, std::istream &in, std::ostream &out,
        std::ostream &err, std::string_view version)
{
    return Tool(in, out, err, version).run(args);
}

} // namespace phonebook::tool
