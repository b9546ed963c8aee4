#include "exchange/vcard.h"

#include "exchange/utf8.h"
#include "model/cp1251.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace phonebook::exchange {

using namespace detail;

namespace {

// Octets of a physical line, CRLF not counted (RFC 6350 3.2).
constexpr std::size_t kFoldAt = 75;

bool isContinuationByte(char c)
{
    return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

// One content line, folded so that no physical line passes 75 octets and no UTF-8 character
// is split.
void appendFolded(std::string &out, std::string_view line)
{
    std::size_t start = 0;
    std::size_t limit = kFoldAt;
    while (line.size() - start > limit) {
        std::size_t cut = start + limit;
        while (isContinuationByte(line[cut]))
            --cut;
        out.append(line.data() + start, cut - start);
        out += "\r\n ";
        start = cut;
        limit = kFoldAt - 1; // the leading blank counts
    }
    out.append(line.data() + start, line.size() - start);
    out += "\r\n";
}

bool carriedByText(unsigned char c)
{
    return !((c < 0x20 && c != '\t' && c != '\n') || c == 0x7F);
}

// Which bytes of UTF-8 text go into a vCard text value as they are.
struct PlainBytes {
    PlainBytes()
    {
        for (int c = 0; c < 256; ++c)
            plain[c] = carriedByText(static_cast<unsigned char>(c)) && c != '\\' && c != ',' &&
                       c != ';' && c != '\n';
    }
    std::array<bool, 256> plain{};
};

const PlainBytes kPlainBytes;

bool plainInText(char ch)
{
    return kPlainBytes.plain[static_cast<unsigned char>(ch)];
}

// A text value escaped as RFC 6350 3.4 asks; what vCard text cannot hold goes to lost.
void appendText(std::string &line, std::string_view value, BookField field,
                std::vector<LostCharacter> *lost)
{
    std::size_t i = 0;
    while (i < value.size()) {
        const std::size_t run = i;
        while (i < value.size() && plainInText(value[i]))
            ++i;
        line.append(value.data() + run, i - run);
        if (i == value.size())
            break;
        const char ch = value[i++];
        switch (ch) {
        case '\\':
            line += "\\\\";
            break;
        case ',':
            line += "\\,";
            break;
        case ';':
            line += "\\;";
            break;
        case '\n':
            line += "\\n";
            break;
        default:
            if (lost)
                lost->push_back({field, static_cast<unsigned char>(ch)});
        }
    }
}

bool unreservedInUri(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

void appendPercentEncoded(std::string &line, std::string_view value)
{
    constexpr char kHex[] = "0123456789ABCDEF";
    for (const char ch : value) {
        const auto c = static_cast<unsigned char>(ch);
        if (unreservedInUri(c)) {
            line += ch;
        } else {
            line += '%';
            line += kHex[c >> 4];
            line += kHex[c & 0x0F];
        }
    }
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Each escape followed by two hex digits as the byte they give; anything else as it is.
std::string hexEscapesDecoded(std::string_view text, char escape)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == escape && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

// A URI's text with its %XX escapes decoded, or as it is when they do not give UTF-8.
std::string percentDecoded(std::string_view text)
{
    std::string decoded = hexEscapesDecoded(text, '%');
    return isUtf8(decoded) ? decoded : std::string(text);
}

// Quoted-printable (RFC 2045 6.7); soft line breaks are joined before. A stray "=" stays.
std::string quotedPrintableDecoded(std::string_view text)
{
    return hexEscapesDecoded(text, '=');
}

// Backslash escapes of text values (RFC 6350 3.4, RFC 2426 4): \\ \, \; \n \N. A backslash
// before any other character is kept, as vCard 2.1 writers use it literally.
void unescape(std::string &text)
{
    std::size_t from = text.find('\\');
    if (from == std::string::npos)
        return;
    std::size_t to = from;
    for (; from < text.size(); ++from) {
        if (text[from] != '\\' || from + 1 == text.size()) {
            text[to++] = text[from];
            continue;
        }
        const char next = text[++from];
        if (next == '\\' || next == ',' || next == ';') {
            text[to++] = next;
        } else if (next == 'n' || next == 'N') {
            text[to++] = '\n';
        } else {
            text[to++] = '\\';
            text[to++] = next;
        }
    }
    text.resize(to);
}

// The component of a structured value from start up to a semicolon that is not escaped;
// start goes past that semicolon, or to npos after the last component.
std::string_view nextComponent(std::string_view value, std::size_t &start)
{
    for (std::size_t i = start; i < value.size(); ++i) {
        if (value[i] == '\\') {
            ++i;
        } else if (value[i] == ';') {
            const std::string_view part = value.substr(start, i - start);
            start = i + 1;
            return part;
        }
    }
    const std::string_view part = value.substr(std::min(start, value.size()));
    start = std::string_view::npos;
    return part;
}

struct Line {
    std::string_view text;
    std::int32_t number;
};

// The physical lines of the input, read one ahead as they are asked for, so that no list of
// them is built.
class PhysicalLines {
public:
    PhysicalLines(std::string_view bytes, std::int32_t firstLine)
        : m_bytes(bytes), m_number(firstLine)
    {
        if (m_bytes.starts_with("\xEF\xBB\xBF"))
            m_bytes.remove_prefix(3);
        load();
    }

    bool atEnd() const { return !m_have; }
    const Line &peek() const { return m_current; }
    Line take()
    {
        const Line line = m_current;
        load();
        return line;
    }
    // The number of the last line, once all are taken.
    std::int32_t lastLine() const { return m_number - 1; }

private:
    void load()
    {
        if (m_start >= m_bytes.size()) {
            m_have = false;
            return;
        }
        std::size_t end = m_bytes.find('\n', m_start);
        const std::size_t next = end == std::string_view::npos ? m_bytes.size() : end + 1;
        if (end == std::string_view::npos)
            end = m_bytes.size();
        std::string_view text = m_bytes.substr(m_start, end - m_start);
        if (text.ends_with('\r'))
            text.remove_suffix(1);
        m_current = {text, m_number++};
        m_have = true;
        m_start = next;
    }

    std::string_view m_bytes;
    std::size_t m_start = 0;
    std::int32_t m_number;
    Line m_current{};
    bool m_have = false;
};

// The part of a content line before its value: [group "."] name *(";" param) ":".
struct Header {
    std::string_view name; ///< without the group
    bool quotedPrintable = false;
    bool binary = false;
    bool uri = false;
    std::string_view charset;
    std::string_view value;
};

std::string_view unquoted(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

void readParameter(std::string_view param, Header &header)
{
    const std::size_t eq = param.find('=');
    // vCard 2.1 writes parameters bare: "TEL;CELL;QUOTED-PRINTABLE:".
    const std::string_view name = eq == std::string_view::npos ? "TYPE" : param.substr(0, eq);
    const std::string_view value =
        unquoted(eq == std::string_view::npos ? param : param.substr(eq + 1));
    if (equalsIgnoringCase(name, "ENCODING") || equalsIgnoringCase(name, "TYPE")) {
        if (equalsIgnoringCase(value, "QUOTED-PRINTABLE"))
            header.quotedPrintable = true;
        else if (equalsIgnoringCase(value, "B") || equalsIgnoringCase(value, "BASE64"))
            header.binary = true;
    } else if (equalsIgnoringCase(name, "CHARSET")) {
        header.charset = value;
    } else if (equalsIgnoringCase(name, "VALUE")) {
        header.uri = equalsIgnoringCase(value, "uri");
    }
}

// The bytes of a property name (RFC 6350 3.3), and of a group before its dot.
struct NameBytes {
    NameBytes()
    {
        for (int c = 0; c < 256; ++c)
            name[c] = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                      c == '-';
    }
    std::array<bool, 256> name{};
};

const NameBytes kNameBytes;

bool isNameChar(char c)
{
    return kNameBytes.name[static_cast<unsigned char>(c)];
}

// Nothing when the line has no colon outside quotes.
std::optional<Header> readHeader(std::string_view line)
{
    // Most lines are "name:value" or "group.name:value", with no parameters.
    std::size_t end = 0;
    while (end < line.size() && (isNameChar(line[end]) || line[end] == '.'))
        ++end;
    if (end < line.size() && line[end] == ':') {
        std::string_view name = line.substr(0, end);
        if (const std::size_t dot = name.rfind('.'); dot != std::string_view::npos) {
            if (name.find('.') != dot)
                return std::nullopt; // a group has no dot of its own
            name.remove_prefix(dot + 1);
        }
        if (name.empty())
            return std::nullopt;
        Header header;
        header.name = name;
        header.value = line.substr(end + 1);
        return header;
    }
    bool quoted = false;
    std::size_t colon = std::string_view::npos;
    for (std::size_t i = 0; i < line.size(); ++i) {
        if (line[i] == '"')
            quoted = !quoted;
        else if (line[i] == ':' && !quoted) {
            colon = i;
            break;
        }
    }
    if (colon == std::string_view::npos)
        return std::nullopt;
    Header header;
    header.value = line.substr(colon + 1);
    const std::string_view head = line.substr(0, colon);
    std::size_t start = 0;
    bool first = true;
    quoted = false;
    for (std::size_t i = 0; i <= head.size(); ++i) {
        if (i < head.size() && head[i] == '"')
            quoted = !quoted;
        if (i < head.size() && (head[i] != ';' || quoted))
            continue;
        const std::string_view part = head.substr(start, i - start);
        if (first) {
            const std::size_t dot = part.find('.');
            header.name = dot == std::string_view::npos ? part : part.substr(dot + 1);
            first = false;
        } else {
            readParameter(part, header);
        }
        start = i + 1;
    }
    const bool nameOk =
        !header.name.empty() && std::all_of(header.name.begin(), header.name.end(), isNameChar);
    if (!nameOk)
        return std::nullopt;
    return header;
}

bool isBlankLine(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return c == ' ' || c == '\t'; });
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    return text;
}

// What a content line is to a card.
enum class Property { Begin, End, Version, Ignored, N, Fn, Tel, Email, XIcq, Impp, Other };

Property propertyOf(std::string_view name)
{
    const auto is = [&](std::string_view known) { return equalsIgnoringCase(name, known); };
    switch (name.size()) {
    case 1:
        return is("N") ? Property::N : Property::Other;
    case 2:
        return is("FN") ? Property::Fn : Property::Other;
    case 3:
        return is("TEL")                ? Property::Tel
               : is("END")              ? Property::End
               : is("REV") || is("UID") ? Property::Ignored
                                        : Property::Other;
    case 4:
        return is("IMPP") ? Property::Impp : Property::Other;
    case 5:
        return is("EMAIL")   ? Property::Email
               : is("BEGIN") ? Property::Begin
               : is("X-ICQ") ? Property::XIcq
                             : Property::Other;
    case 6:
        return is("PRODID") ? Property::Ignored : Property::Other;
    case 7:
        return is("VERSION") ? Property::Version : Property::Other;
    default:
        return Property::Other;
    }
}

class Reader {
public:
    Reader(std::string_view bytes, std::int32_t firstLine)
        : m_lines(bytes, firstLine), m_inputIsUtf8(isUtf8(bytes))
    {
    }

    std::optional<ReadError> run(const ContactSink &each)
    {
        std::size_t cards = 0;
        while (!m_lines.atEnd() && !m_error) {
            const Line line = m_lines.take();
            if (isBlankLine(line.text))
                continue;
            const auto header = readHeader(line.text);
            const Property property = header ? propertyOf(header->name) : Property::Other;
            if (header && isMarker(*header, property, Property::Begin)) {
                if (readCard(line.number)) {
                    ++cards;
                    each(m_contact);
                }
            } else if (header && isMarker(*header, property, Property::End)) {
                fail(ReadFailure::EndWithoutBegin, line.number);
            } else {
                fail(ReadFailure::LineOutsideCard, line.number);
            }
        }
        if (!m_error && cards == 0)
            fail(ReadFailure::NoContacts, m_lines.lastLine());
        return m_error;
    }

private:
    static bool isMarker(const Header &header, Property property, Property marker)
    {
        return property == marker && equalsIgnoringCase(trimmed(header.value), "VCARD");
    }

    void fail(ReadFailure failure, std::int32_t line, std::string detail = {})
    {
        if (!m_error)
            m_error = ReadError{failure, line, std::move(detail), 0};
    }

    static bool startsWithBlank(std::string_view text)
    {
        return !text.empty() && (text.front() == ' ' || text.front() == '\t');
    }

    // The next content line of a card, its physical lines joined (into m_logical when there
    // are several), and its header; nothing when it has no "name:".
    std::optional<Header> readLogicalLine()
    {
        const Line first = m_lines.take();
        auto header = readHeader(first.text);
        // A quoted-printable value goes on after a line that ends in "=" (a soft line break),
        // whatever the next line begins with; this must be known before unfolding.
        const bool softBreaks = header && header->quotedPrintable;
        const auto continues = [&](std::string_view sofar) {
            if (m_lines.atEnd())
                return false;
            const std::string_view next = m_lines.peek().text;
            return softBreaks ? sofar.ends_with('=') && !next.empty() : startsWithBlank(next);
        };
        if (!continues(first.text)) {
            skipBase64Lines(header);
            return header;
        }
        m_logical.assign(first.text);
        while (continues(m_logical)) {
            if (softBreaks) {
                m_logical.pop_back();
                m_logical += m_lines.peek().text;
            } else {
                // vCard 2.1 keeps the blank of a fold; RFC 2426 and 6350 take it out.
                m_logical += m_version21 ? m_lines.peek().text : m_lines.peek().text.substr(1);
            }
            m_lines.take();
        }
        header = readHeader(m_logical);
        skipBase64Lines(header);
        return header;
    }

    // vCard 2.1 base64 data may go on in lines of its own up to a blank line.
    void skipBase64Lines(const std::optional<Header> &header)
    {
        if (!header || !header->binary || !m_version21)
            return;
        while (!m_lines.atEnd() && !isBlankLine(m_lines.peek().text) &&
               m_lines.peek().text.find(':') == std::string_view::npos)
            m_lines.take();
    }

    // A value as UTF-8 into out, its escapes taken out when it is text; false (and the error
    // set) when its bytes cannot be read.
    bool text(std::string_view raw, const Header &header, std::int32_t line, std::string &out,
              bool escaped = true)
    {
        if (m_inputIsUtf8 && !header.quotedPrintable && header.charset.empty()) {
            out.assign(raw); // the common case: nothing to decode or check
            if (escaped)
                unescape(out);
            return true;
        }
        const std::string_view charset = header.charset;
        const bool utf8 = charset.empty() || equalsIgnoringCase(charset, "UTF-8") ||
                          equalsIgnoringCase(charset, "UTF8") ||
                          equalsIgnoringCase(charset, "US-ASCII");
        if (header.quotedPrintable) {
            m_decoded = quotedPrintableDecoded(raw);
            raw = m_decoded;
        }
        if (utf8) {
            // The input was looked at whole; only decoded bytes are new.
            if (!(m_inputIsUtf8 && !header.quotedPrintable) && !isUtf8(raw)) {
                fail(ReadFailure::NotText, line);
                return false;
            }
            out.assign(raw);
        } else if (equalsIgnoringCase(charset, "WINDOWS-1251") ||
                   equalsIgnoringCase(charset, "CP1251")) {
            out = Cp1251ToUtf8(raw);
        } else if (equalsIgnoringCase(charset, "ISO-8859-1") ||
                   equalsIgnoringCase(charset, "LATIN1")) {
            out = latin1ToUtf8(raw);
        } else {
            fail(ReadFailure::UnknownCharset, line, std::string(charset));
            return false;
        }
        if (escaped)
            unescape(out);
        return true;
    }

    // The first value of a kind goes into its field, any further one into leftOut.
    bool keep(bool &have, std::string &field, std::string_view raw, const Header &header,
              std::int32_t line, std::string_view property)
    {
        std::string &into = have ? m_value : field;
        if (!text(raw, header, line, into))
            return false;
        if (header.uri && equalsIgnoringCase(property, "TEL") && into.size() >= 4 &&
            equalsIgnoringCase(std::string_view(into).substr(0, 4), "tel:"))
            into = percentDecoded(std::string_view(into).substr(4));
        if (have)
            m_contact.leftOut.push_back({LeftOut::Why::NotFirst, std::string(property), into});
        have = true;
        return true;
    }

    // The card from the line after BEGIN into m_contact; false on a fault.
    bool readCard(std::int32_t beginLine)
    {
        Contact &contact = m_contact;
        Clear(contact);
        contact.line = beginLine;
        m_version21 = false;
        bool haveN = false, haveFn = false, havePhone = false, haveEmail = false, haveIcq = false;
        while (!m_lines.atEnd()) {
            const std::int32_t number = m_lines.peek().number;
            if (isBlankLine(m_lines.peek().text)) {
                m_lines.take();
                continue;
            }
            const auto header = readLogicalLine();
            if (!header) {
                fail(ReadFailure::BadLine, number);
                return false;
            }
            const std::string_view name = header->name;
            const Property property = propertyOf(name);
            if (isMarker(*header, property, Property::Begin)) {
                fail(ReadFailure::NestedCard, number);
                return false;
            }
            if (isMarker(*header, property, Property::End)) {
                finish(contact, haveN);
                return true;
            }
            if (property == Property::Version) {
                m_version21 = trimmed(header->value) == "2.1";
                continue;
            }
            if (property == Property::Ignored)
                continue;
            if (header->binary) {
                contact.leftOut.push_back({LeftOut::Why::NoPlace, upperAscii(name), {}});
                continue;
            }
            bool read = true;
            switch (property) {
            case Property::N:
                if (haveN) {
                    contact.leftOut.push_back({LeftOut::Why::NotFirst, "N", {}});
                    break;
                }
                haveN = true;
                read = readName(*header, number);
                break;
            case Property::Fn:
                // Only the first is kept, though each must be readable.
                read =
                    text(header->value, *header, number, haveFn ? m_value : contact.formattedName);
                haveFn = true;
                break;
            case Property::Tel:
                read = keep(havePhone, contact.values.Phone, header->value, *header, number, "TEL");
                break;
            case Property::Email:
                read =
                    keep(haveEmail, contact.values.Email, header->value, *header, number, "EMAIL");
                break;
            case Property::XIcq:
                read = keep(haveIcq, contact.values.Icq, header->value, *header, number, "X-ICQ");
                break;
            case Property::Impp:
                read = readImpp(*header, number, haveIcq);
                break;
            default:
                // Not kept, but a value that cannot be read is still a damaged file.
                read = text(header->value, *header, number, m_value);
                contact.leftOut.push_back({LeftOut::Why::NoPlace, upperAscii(name), {}});
            }
            if (!read)
                return false;
        }
        fail(ReadFailure::CardNotClosed, beginLine);
        return false;
    }

    // N: surname; first name; patronymic (the additional names); prefixes and suffixes, which
    // the book has no field for.
    bool readName(const Header &header, std::int32_t line)
    {
        std::size_t at = 0;
        for (std::size_t i = 0; at != std::string_view::npos; ++i) {
            const std::string_view component = nextComponent(header.value, at);
            std::string &into = i < 3 ? m_contact.values.field(static_cast<BookField>(i)) : m_value;
            if (!text(component, header, line, into))
                return false;
            if (i >= 3 && !into.empty())
                m_contact.leftOut.push_back({LeftOut::Why::NoPlace, "N", into});
        }
        return true;
    }

    // IMPP:icq:... is the ICQ number; other messengers have no field.
    bool readImpp(const Header &header, std::int32_t line, bool &haveIcq)
    {
        if (!text(header.value, header, line, m_value, false))
            return false;
        if (m_value.size() >= 4 &&
            equalsIgnoringCase(std::string_view(m_value).substr(0, 4), "icq:")) {
            std::string number = percentDecoded(std::string_view(m_value).substr(4));
            if (haveIcq)
                m_contact.leftOut.push_back({LeftOut::Why::NotFirst, "IMPP", std::move(number)});
            else
                m_contact.values.Icq = std::move(number);
            haveIcq = true;
        } else {
            m_contact.leftOut.push_back({LeftOut::Why::NoPlace, "IMPP", m_value});
        }
        return true;
    }

    // A card without a name of its own keeps its formatted name whole as the surname.
    static void finish(Contact &contact, bool haveN)
    {
        TBookRecord &v = contact.values;
        const bool nameless = v.Surname.empty() && v.FirstName.empty() && v.Patronymic.empty();
        if ((!haveN || nameless) && !contact.formattedName.empty())
            v.Surname = contact.formattedName;
    }

    PhysicalLines m_lines;
    const bool m_inputIsUtf8;
    // Kept from one line and card to the next, so that reading allocates little.
    Contact m_contact;
    std::string m_logical;
    std::string m_decoded;
    std::string m_value;
    bool m_version21 = false;
    std::optional<ReadError> m_error;
};

} // namespace

void AppendVCard(const TBookRecord &record, std::string &out, std::vector<LostCharacter> &lost)
{
    // Kept from one card to the next: an export writes a hundred thousand of them.
    thread_local std::string line;
    thread_local std::array<std::string, 3> names;
    out += "BEGIN:VCARD\r\nVERSION:4.0\r\n";

    // The name fields as they go into N, so that FN is made of what N carries.
    for (int f = 0; f < 3; ++f) {
        names[f].clear();
        appendText(names[f], record.field(static_cast<BookField>(f)), static_cast<BookField>(f),
                   &lost);
    }

    // FN is required; the name as a Russian reader writes it, surname first. A record without
    // a name gets an empty FN, so that reading the card back takes no other field as its name.
    line = "FN:";
    bool first = true;
    for (const std::string &name : names) {
        if (name.empty())
            continue;
        if (!first)
            line += ' ';
        line += name;
        first = false;
    }
    appendFolded(out, line);

    line = "N:";
    line += names[0];
    line += ';';
    line += names[1];
    line += ';';
    line += names[2];
    line += ";;";
    appendFolded(out, line);

    if (!record.Phone.empty()) {
        line = "TEL:";
        appendText(line, record.Phone, BookField::Phone, &lost);
        appendFolded(out, line);
    }
    if (!record.Email.empty()) {
        line = "EMAIL:";
        appendText(line, record.Email, BookField::Email, &lost);
        appendFolded(out, line);
    }
    if (!record.Icq.empty()) {
        line = "IMPP:icq:";
        appendPercentEncoded(line, record.Icq);
        appendFolded(out, line);
    }
    out += "END:VCARD\r\n";
}

std::optional<ReadError> ReadVCards(std::string_view bytes, const ContactSink &each,
                                    std::int32_t firstLine)
{
    return Reader(bytes, firstLine).run(each);
}

ReadOutcome ReadVCards(std::string_view bytes)
{
    return Collect([&](const ContactSink &each) { return ReadVCards(bytes, each); });
}

} // namespace phonebook::exchange
