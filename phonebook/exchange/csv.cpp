#include "exchange/csv.h"

#include "exchange/utf8.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace phonebook::exchange {

using namespace detail;

namespace {

constexpr std::array<std::string_view, kBookFieldCount> kHeader = {"Фамилия", "Имя",    "Отчество",
                                                                   "Телефон", "E-mail", "ICQ"};

// The bytes that make a field go in quotes: comma, quote, control characters.
struct QuotedBytes {
    QuotedBytes()
    {
        for (int c = 0; c < 256; ++c)
            quoted[c] = c == ',' || c == '"' || c < 0x20 || c == 0x7F;
    }
    std::array<bool, 256> quoted{};
};

const QuotedBytes kQuotedBytes;

bool needsQuotes(std::string_view field)
{
    if (field.empty())
        return false;
    if (field.front() == ' ' || field.back() == ' ')
        return true;
    return std::any_of(field.begin(), field.end(),
                       [](char c) { return kQuotedBytes.quoted[static_cast<unsigned char>(c)]; });
}

void appendField(std::string &out, std::string_view field)
{
    if (!needsQuotes(field)) {
        out += field;
        return;
    }
    out += '"';
    for (const char ch : field) {
        if (ch == '"')
            out += '"';
        out += ch;
    }
    out += '"';
}

// What a column of another address book's CSV header is to the book.
enum class Role { Unknown, Quiet, Surname, FirstName, Patronymic, Display, Phone, Email, Icq };

struct Column {
    Role role = Role::Unknown;
    int rank = 0; ///< among phones: which is the first
};

bool startsWithIgnoringCase(std::string_view text, std::string_view start)
{
    return text.size() >= start.size() && equalsIgnoringCase(text.substr(0, start.size()), start);
}

bool endsWithIgnoringCase(std::string_view text, std::string_view end)
{
    return text.size() >= end.size() &&
           equalsIgnoringCase(text.substr(text.size() - end.size()), end);
}

// "Phone 1 - Value", "E-mail 2 - Label": Google's numbered columns, by their kind and tail.
bool isNumbered(std::string_view name, std::string_view kind, std::string_view tail)
{
    if (!startsWithIgnoringCase(name, kind) || !endsWithIgnoringCase(name, tail) ||
        name.size() <= kind.size() + tail.size())
        return false;
    const std::string_view number =
        name.substr(kind.size(), name.size() - kind.size() - tail.size());
    return std::all_of(number.begin(), number.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The column names of the CSV that Google Contacts, Outlook and Thunderbird export (in English),
// and of the tool's own header in any order. Phones are ranked: the first phone of a contact
// is its primary or mobile one, a fax or pager only when there is no other.
Column columnOf(std::string_view name)
{
    while (!name.empty() && name.front() == ' ')
        name.remove_prefix(1);
    while (!name.empty() && name.back() == ' ')
        name.remove_suffix(1);
    struct Known {
        std::string_view name;
        Role role;
        int rank;
    };
    static constexpr Known kKnown[] = {
        {"Фамилия", Role::Surname, 0},
        {"Имя", Role::FirstName, 0},
        {"Отчество", Role::Patronymic, 0},
        {"Телефон", Role::Phone, 0},
        {"E-mail", Role::Email, 0},
        {"ICQ", Role::Icq, 0},
        {"Last Name", Role::Surname, 0},
        {"Family Name", Role::Surname, 0},
        {"First Name", Role::FirstName, 0},
        {"Given Name", Role::FirstName, 0},
        {"Middle Name", Role::Patronymic, 0},
        {"Additional Name", Role::Patronymic, 0},
        {"Name", Role::Display, 0},
        {"Display Name", Role::Display, 0},
        {"Primary Phone", Role::Phone, 0},
        {"Mobile Phone", Role::Phone, 1},
        {"Mobile Number", Role::Phone, 1},
        {"Home Phone", Role::Phone, 2},
        {"Home Phone 2", Role::Phone, 2},
        {"Business Phone", Role::Phone, 3},
        {"Business Phone 2", Role::Phone, 3},
        {"Work Phone", Role::Phone, 3},
        {"Company Main Phone", Role::Phone, 3},
        {"Other Phone", Role::Phone, 4},
        {"Car Phone", Role::Phone, 4},
        {"Assistant's Phone", Role::Phone, 4},
        {"Callback", Role::Phone, 4},
        {"Radio Phone", Role::Phone, 4},
        {"ISDN", Role::Phone, 4},
        {"TTY/TDD Phone", Role::Phone, 4},
        {"Telex", Role::Phone, 4},
        {"Pager", Role::Phone, 5},
        {"Pager Number", Role::Phone, 5},
        {"Business Fax", Role::Phone, 6},
        {"Home Fax", Role::Phone, 6},
        {"Other Fax", Role::Phone, 6},
        {"Fax Number", Role::Phone, 6},
        {"E-mail Address", Role::Email, 0},
        {"E-mail 2 Address", Role::Email, 0},
        {"E-mail 3 Address", Role::Email, 0},
        {"Primary Email", Role::Email, 0},
        {"Secondary Email", Role::Email, 0},
        // What says how to take a kept value, not a value of its own.
        {"E-mail Type", Role::Quiet, 0},
        {"E-mail 2 Type", Role::Quiet, 0},
        {"E-mail 3 Type", Role::Quiet, 0},
        {"E-mail Display Name", Role::Quiet, 0},
        {"E-mail 2 Display Name", Role::Quiet, 0},
        {"E-mail 3 Display Name", Role::Quiet, 0},
    };
    for (const Known &known : kKnown) {
        if (name == known.name || equalsIgnoringCase(name, known.name))
            return {known.role, known.rank};
    }
    if (isNumbered(name, "Phone ", " - Value"))
        return {Role::Phone, 0};
    if (isNumbered(name, "E-mail ", " - Value"))
        return {Role::Email, 0};
    if (isNumbered(name, "Phone ", " - Type") || isNumbered(name, "Phone ", " - Label") ||
        isNumbered(name, "E-mail ", " - Type") || isNumbered(name, "E-mail ", " - Label"))
        return {Role::Quiet, 0};
    return {};
}

// The separator the header row shows: a semicolon where it has more of them than commas
// (outside quotes), as spreadsheets of many locales write.
char separatorOf(std::string_view bytes)
{
    std::size_t commas = 0, semicolons = 0;
    bool quoted = false;
    for (const char c : bytes) {
        if (c == '"')
            quoted = !quoted;
        else if (!quoted && (c == '\n' || c == '\r'))
            break;
        else if (!quoted)
            commas += c == ',', semicolons += c == ';';
    }
    return semicolons > commas ? ';' : ',';
}

// Rows of a CSV text (RFC 4180, with any line end of lineEnd), field by field.
class Rows {
public:
    Rows(std::string_view bytes, std::int32_t firstLine) : m_bytes(bytes), m_line(firstLine) {}

    std::int32_t line() const { return m_line; }

    // Past the empty lines to the next row; false at the end of the text.
    bool nextRow()
    {
        while (m_pos < m_bytes.size() && (m_bytes[m_pos] == '\n' || m_bytes[m_pos] == '\r')) {
            std::size_t next = 0;
            (void)lineEnd(m_bytes, m_pos, next);
            m_pos = next;
            ++m_line;
        }
        return m_pos < m_bytes.size();
    }

    // The row at the current line, each field into fieldFor(column); columns counts them.
    template <typename FieldFor>
    std::optional<ReadError> read(char separator, std::int32_t &columns, FieldFor &&fieldFor)
    {
        const std::size_t size = m_bytes.size();
        const char *const data = m_bytes.data();
        const std::int32_t rowLine = m_line;
        columns = 0;
        for (;;) {
            std::string &field = fieldFor(columns);
            field.clear();
            ++columns;
            if (m_pos < size && data[m_pos] == '"') {
                ++m_pos;
                for (;;) {
                    const void *found = std::memchr(data + m_pos, '"', size - m_pos);
                    if (!found)
                        return ReadError{ReadFailure::UnclosedQuote, rowLine, {}, 0};
                    const auto quote =
                        static_cast<std::size_t>(static_cast<const char *>(found) - data);
                    const std::string_view part = m_bytes.substr(m_pos, quote - m_pos);
                    m_line += countLineEnds(part);
                    field.append(part);
                    m_pos = quote + 1;
                    if (m_pos < size && data[m_pos] == '"') {
                        field += '"';
                        ++m_pos;
                        continue;
                    }
                    break;
                }
                if (m_pos < size && data[m_pos] != separator && data[m_pos] != '\n' &&
                    data[m_pos] != '\r')
                    return ReadError{ReadFailure::TextAfterQuote, m_line, {}, 0};
            } else {
                // A local position: a member would be stored at every byte, as the bytes read
                // could alias it.
                const std::size_t start = m_pos;
                std::size_t pos = start;
                while (pos < size) {
                    const char c = data[pos];
                    if (c == separator || c == '\n' || c == '\r')
                        break;
                    ++pos;
                }
                m_pos = pos;
                field.assign(data + start, pos - start);
            }
            if (m_pos >= size)
                return std::nullopt;
            if (data[m_pos] == separator) {
                ++m_pos;
                continue;
            }
            std::size_t next = 0;
            (void)lineEnd(m_bytes, m_pos, next);
            m_pos = next;
            ++m_line;
            return std::nullopt;
        }
    }

private:
    std::string_view m_bytes;
    std::size_t m_pos = 0;
    std::int32_t m_line;
};

// Google writes several values of one kind into one field, parted by " ::: ".
void splitValues(std::string_view cell, const std::function<void(std::string_view)> &each)
{
    constexpr std::string_view kParting = " ::: ";
    for (;;) {
        const std::size_t at = cell.find(kParting);
        each(cell.substr(0, at));
        if (at == std::string_view::npos)
            return;
        cell.remove_prefix(at + kParting.size());
    }
}

// A row of another address book's CSV by the roles of its header's columns.
class ForeignRows {
public:
    explicit ForeignRows(const std::vector<std::string> &header)
        : m_names(header), m_told(header.size(), false)
    {
        for (const std::string &name : header)
            m_columns.push_back(columnOf(name));
        // The phones in the order they are taken: by rank, then as the header has them.
        for (int rank = 0; rank <= 6; ++rank) {
            for (std::size_t i = 0; i < m_columns.size(); ++i) {
                if (m_columns[i].role == Role::Phone && m_columns[i].rank == rank)
                    m_phones.push_back(i);
            }
        }
    }

    bool knowsAField() const
    {
        // A display name alone ("Name,Phone") says too little of what the file is.
        return std::any_of(m_columns.begin(), m_columns.end(), [](const Column &column) {
            return column.role != Role::Unknown && column.role != Role::Quiet &&
                   column.role != Role::Display;
        });
    }

    std::size_t size() const { return m_columns.size(); }

    void contactOf(const std::vector<std::string> &cells, std::int32_t count, Contact &contact)
    {
        const auto cellAt = [&](std::size_t i) -> std::string_view {
            return i < static_cast<std::size_t>(count) ? std::string_view(cells[i]) : "";
        };
        const auto keep = [&](std::string &field, std::string_view property,
                              std::string_view value) {
            if (value.empty())
                return;
            if (field.empty())
                field.assign(value);
            else
                contact.leftOut.push_back(
                    {LeftOut::Why::NotFirst, std::string(property), std::string(value), 0});
        };
        TBookRecord &v = contact.values;
        for (const std::size_t i : m_phones)
            splitValues(cellAt(i), [&](std::string_view value) { keep(v.Phone, "TEL", value); });
        for (std::size_t i = 0; i < m_columns.size(); ++i) {
            const std::string_view cell = cellAt(i);
            if (cell.empty())
                continue;
            switch (m_columns[i].role) {
            case Role::Surname:
            case Role::FirstName:
            case Role::Patronymic: {
                std::string &field =
                    v.field(m_columns[i].role == Role::Surname     ? BookField::Surname
                            : m_columns[i].role == Role::FirstName ? BookField::FirstName
                                                                   : BookField::Patronymic);
                if (field.empty())
                    field.assign(cell);
                break;
            }
            case Role::Display:
                if (contact.formattedName.empty())
                    contact.formattedName.assign(cell);
                break;
            case Role::Email:
                splitValues(cell, [&](std::string_view value) { keep(v.Email, "EMAIL", value); });
                break;
            case Role::Icq:
                splitValues(cell, [&](std::string_view value) { keep(v.Icq, "ICQ", value); });
                break;
            case Role::Unknown:
                // Told once for the whole file, at the first contact that has a value there.
                if (!m_told[i])
                    contact.leftOut.push_back({LeftOut::Why::Column, m_names[i], {}, 0});
                m_told[i] = true;
                break;
            case Role::Phone:
            case Role::Quiet:
                break;
            }
        }
        if (v.Surname.empty() && v.FirstName.empty() && v.Patronymic.empty())
            v.Surname = contact.formattedName;
    }

private:
    std::vector<std::string> m_names;
    std::vector<Column> m_columns;
    std::vector<std::size_t> m_phones;
    std::vector<bool> m_told;
};

} // namespace

void AppendCsvHeader(std::string &out)
{
    for (std::size_t i = 0; i < kHeader.size(); ++i) {
        if (i > 0)
            out += ',';
        out += kHeader[i];
    }
    out += "\r\n";
}

void AppendCsvRow(const TBookRecord &record, std::string &out)
{
    for (int i = 0; i < kBookFieldCount; ++i) {
        if (i > 0)
            out += ',';
        appendField(out, record.field(static_cast<BookField>(i)));
    }
    out += "\r\n";
}

bool CsvCanBeCut(std::string_view bytes)
{
    if (bytes.starts_with("\xEF\xBB\xBF"))
        bytes.remove_prefix(3);
    std::string header;
    AppendCsvHeader(header);
    header.resize(header.size() - 2); // without its line end
    return bytes.starts_with(header) && bytes.size() > header.size() &&
           (bytes[header.size()] == '\r' || bytes[header.size()] == '\n') &&
           bytes.find('"') == std::string_view::npos;
}

std::optional<ReadError> ReadCsv(std::string_view bytes, const ContactSink &each,
                                 std::int32_t firstLine)
{
    // A later part of a file has no header row of its own: it is always one of the export's.
    const bool headerFirst = firstLine == 1;
    std::string utf8;
    if (headerFirst) {
        if (const auto fault = Utf16AsUtf8(bytes, utf8))
            return fault;
        if (bytes.starts_with("\xEF\xBB\xBF"))
            bytes.remove_prefix(3);
    }
    if (const std::size_t bad = FirstNonUtf8(bytes); bad != std::string_view::npos)
        return ReadError{
            ReadFailure::NotText, firstLine + countLineEnds(bytes.substr(0, bad)), {}, 0};

    Rows rows(bytes, firstLine);
    // Kept from one row to the next, so that reading allocates little.
    Contact contact;
    std::string beyond; // a column past the sixth, only counted
    std::int32_t columns = 0;
    std::unique_ptr<ForeignRows> foreign;
    std::vector<std::string> cells;
    char separator = ',';
    if (headerFirst) {
        if (!rows.nextRow())
            return ReadError{ReadFailure::BadHeader, 1, {}, 0};
        separator = separatorOf(bytes);
        const std::int32_t headerLine = rows.line();
        if (auto fault = rows.read(separator, columns, [&](std::int32_t i) -> std::string & {
                if (cells.size() <= static_cast<std::size_t>(i))
                    cells.emplace_back();
                return cells[i];
            }))
            return fault;
        cells.resize(static_cast<std::size_t>(columns));
        const bool own = separator == ',' && columns == kBookFieldCount &&
                         std::equal(cells.begin(), cells.end(), kHeader.begin());
        if (!own) {
            foreign = std::make_unique<ForeignRows>(cells);
            if (!foreign->knowsAField())
                return ReadError{ReadFailure::BadHeader, headerLine, {}, 0};
        }
    }
    while (rows.nextRow()) {
        Clear(contact);
        contact.line = rows.line();
        if (!foreign) {
            if (auto fault = rows.read(separator, columns, [&](std::int32_t i) -> std::string & {
                    return i < kBookFieldCount ? contact.values.field(static_cast<BookField>(i))
                                               : beyond;
                }))
                return fault;
            if (columns != kBookFieldCount)
                return ReadError{ReadFailure::WrongColumnCount, contact.line, {}, columns};
        } else {
            const std::size_t most = foreign->size();
            if (auto fault = rows.read(separator, columns, [&](std::int32_t i) -> std::string & {
                    if (static_cast<std::size_t>(i) >= most)
                        return beyond;
                    return cells[i];
                }))
                return fault;
            if (static_cast<std::size_t>(columns) > most)
                return ReadError{ReadFailure::WrongColumnCount, contact.line, std::to_string(most),
                                 columns};
            foreign->contactOf(cells, columns, contact);
        }
        each(contact);
    }
    return std::nullopt;
}

ReadOutcome ReadCsv(std::string_view bytes)
{
    return Collect([&](const ContactSink &each) { return ReadCsv(bytes, each); });
}

} // namespace phonebook::exchange
