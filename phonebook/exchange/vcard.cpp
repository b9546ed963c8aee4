#include "exchange/vcard.h"

#include "exchange/utf8.h"
#include "model/cp1251.h"

#include <cstddef>
#include <cstring>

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
        // Eight plain bytes at a time: no control character, backslash, comma or semicolon.
        while (value.size() - i >= 8) {
            std::uint64_t word;
            std::memcpy(&word, value.data() + i, 8);
            constexpr std::uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
            const auto equal = [&](unsigned char b) {
                const std::uint64_t x = word ^ (kOnes * b);
                return (x - kOnes) & ~x;
            };
            // Bytes below 0x20 (but not those of UTF-8 characters, whose top bit is set), DEL.
            const std::uint64_t low = (word - kOnes * 0x20) & ~word;
            if (((low | equal(0x7F) | equal('\\') | equal(',') | equal(';')) & kHighs) != 0)
                break;
            i += 8;
        }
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

// Each escape followed by two hex digits as the byte they give, into out; anything else as it
// is. False when an escape had no two hex digits behind it.
bool hexEscapesDecoded(std::string_view text, char escape, std::string &out)
{
    out.clear();
    out.reserve(text.size());
    bool wellFormed = true;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == escape && i + 2 < text.size() && hexValue(text[i + 1]) >= 0 &&
            hexValue(text[i + 2]) >= 0) {
            out += static_cast<char>(hexValue(text[i + 1]) * 16 + hexValue(text[i + 2]));
            i += 2;
        } else {
            wellFormed = wellFormed && text[i] != escape;
            out += text[i];
        }
    }
    return wellFormed;
}

// A URI's text with its %XX escapes decoded into out, or as it is when they do not give UTF-8.
void percentDecoded(std::string_view text, std::string &out)
{
    if (text.find('%') == std::string_view::npos) {
        out.assign(text);
        return;
    }
    std::string decoded;
    (void)hexEscapesDecoded(text, '%', decoded);
    out.assign(IsUtf8(decoded) ? std::string_view(decoded) : text);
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
        std::size_t next = 0;
        const std::size_t end = lineEnd(m_bytes, m_start, next);
        m_current = {m_bytes.substr(m_start, end - m_start), m_number++};
        m_have = true;
        m_start = next;
    }

    std::string_view m_bytes;
    std::size_t m_start = 0;
    std::int32_t m_number;
    Line m_current{};
    bool m_have = false;
};

// No PREF: behind every entry that has one.
constexpr int kNotPreferred = 1000;

// The part of a content line before its value: [group "."] name *(";" param) ":".
struct Header {
    std::string_view name; ///< without the group
    bool quotedPrintable = false;
    bool binary = false;
    bool uri = false;
    /// 1 for 2.1's bare PREF and 3.0's TYPE=pref, n for 4.0's PREF=n.
    int pref = kNotPreferred;
    std::string_view charset;
    std::string_view value;
};

std::string_view unquoted(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
        return text.substr(1, text.size() - 2);
    return text;
}

// TYPE=work,pref and TYPE="work,pref": each item of the list.
void readTypes(std::string_view types, Header &header)
{
    std::size_t start = 0;
    while (start <= types.size()) {
        std::size_t comma = types.find(',', start);
        if (comma == std::string_view::npos)
            comma = types.size();
        const std::string_view type = types.substr(start, comma - start);
        if (equalsIgnoringCase(type, "QUOTED-PRINTABLE"))
            header.quotedPrintable = true;
        else if (equalsIgnoringCase(type, "B") || equalsIgnoringCase(type, "BASE64"))
            header.binary = true;
        else if (equalsIgnoringCase(type, "PREF"))
            header.pref = std::min(header.pref, 1);
        start = comma + 1;
    }
}

void readParameter(std::string_view param, Header &header)
{
    const std::size_t eq = param.find('=');
    // vCard 2.1 writes parameters bare: "TEL;CELL;PREF;QUOTED-PRINTABLE:".
    const std::string_view name = eq == std::string_view::npos ? "TYPE" : param.substr(0, eq);
    const std::string_view value =
        unquoted(eq == std::string_view::npos ? param : param.substr(eq + 1));
    if (equalsIgnoringCase(name, "ENCODING") || equalsIgnoringCase(name, "TYPE")) {
        readTypes(value, header);
    } else if (equalsIgnoringCase(name, "CHARSET")) {
        header.charset = value;
    } else if (equalsIgnoringCase(name, "VALUE")) {
        header.uri = equalsIgnoringCase(value, "uri");
    } else if (equalsIgnoringCase(name, "PREF")) {
        // RFC 6350 5.3: 1 to 100, the lowest the most preferred.
        int n = 0;
        for (const char c : value) {
            if (c < '0' || c > '9' || n > 100) {
                n = 0;
                break;
            }
            n = n * 10 + (c - '0');
        }
        if (n >= 1 && n <= 100)
            header.pref = std::min(header.pref, n);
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

// The properties whose value goes into the book: a line of them that cannot be read leaves a
// field unknown, and stops the reading. BEGIN stands for the card's structure.
bool isKept(Property property)
{
    switch (property) {
    case Property::Begin:
    case Property::N:
    case Property::Fn:
    case Property::Tel:
    case Property::Email:
    case Property::XIcq:
    case Property::Impp:
        return true;
    default:
        return false;
    }
}

using Why = LeftOut::Why;

// Which entry of several phones (e-mails, ICQ numbers) of a card is kept so far.
struct KeptEntry {
    bool have = false;
    int pref = kNotPreferred;
    std::size_t slot = 0; ///< where it stands among the card's leftOut, in file order
};

class Reader {
public:
    Reader(std::string_view bytes, std::int32_t firstLine)
        : m_lines(bytes, firstLine), m_inputIsUtf8(IsUtf8(bytes)),
          m_backslashes(std::memchr(bytes.data(), '\\', bytes.size()) != nullptr)
    {
    }

    std::optional<ReadError> run(const ContactSink &each)
    {
        std::size_t cards = 0;
        // A card is given once the lines after it are read, so that a comment after its END
        // is told with it.
        bool held = false;
        while (!m_lines.atEnd() && !m_error) {
            const Line line = m_lines.take();
            if (isBlankLine(line.text))
                continue;
            if (line.text.starts_with('#')) {
                (held ? m_contact.leftOut : m_pending)
                    .push_back({Why::Comment, {}, {}, line.number});
                continue;
            }
            const auto header = readHeader(line.text);
            const Property property = header ? propertyOf(header->name) : Property::Other;
            if (header && isMarker(*header, property, Property::Begin)) {
                if (held)
                    each(m_contact);
                held = readCard(line.number);
                cards += held;
            } else if (header && isMarker(*header, property, Property::End)) {
                fail(ReadFailure::EndWithoutBegin, line.number);
            } else {
                fail(ReadFailure::LineOutsideCard, line.number);
            }
        }
        if (!m_error && held)
            each(m_contact);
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

    bool plain(const Header &header) const
    {
        return m_inputIsUtf8 && !header.quotedPrintable && header.charset.empty();
    }

    // A value's bytes as UTF-8 (quoted-printable and the charset taken out) into text, which
    // then points into raw or into the reader's own room; false when they cannot be read:
    // for a kept property the error is set, for another the line is told as skipped.
    bool decode(std::string_view raw, const Header &header, std::int32_t line, bool kept,
                std::string_view &text)
    {
        if (!header.quotedPrintable && header.charset.empty()) {
            // The input was looked at whole: the common case, nothing to decode or check.
            if (m_inputIsUtf8 || IsUtf8(raw)) {
                text = raw;
                return true;
            }
            return refuse(ReadFailure::NotText, header, line, kept);
        }
        std::string_view bytes = raw;
        if (header.quotedPrintable) {
            m_badQuotedPrintable = !hexEscapesDecoded(raw, '=', m_unquoted);
            bytes = m_unquoted;
        }
        if (header.charset.empty()) {
            if (!IsUtf8(bytes))
                return refuse(ReadFailure::NotText, header, line, kept);
            text = bytes;
            return true;
        }
        switch (m_charsets.decode(header.charset, bytes, m_decoded)) {
        case CharsetDecoder::Outcome::Done:
            text = m_decoded;
            return true;
        case CharsetDecoder::Outcome::UnknownCharset:
            return refuse(ReadFailure::UnknownCharset, header, line, kept);
        case CharsetDecoder::Outcome::BadBytes:
            break;
        }
        return refuse(ReadFailure::NotInCharset, header, line, kept);
    }

    bool refuse(ReadFailure failure, const Header &header, std::int32_t line, bool kept)
    {
        if (kept) {
            fail(failure, line,
                 failure == ReadFailure::NotText ? std::string() : std::string(header.charset));
            return false;
        }
        const Why why =
            failure == ReadFailure::UnknownCharset ? Why::UnknownCharset : Why::Unreadable;
        m_contact.leftOut.push_back(
            {why, upperAscii(header.name),
             failure == ReadFailure::NotText ? std::string() : std::string(header.charset), line});
        return false;
    }

    // A value of a kept property as UTF-8 into out, its escapes taken out when it is text.
    bool text(std::string_view raw, const Header &header, std::int32_t line, std::string &out,
              bool escaped = true)
    {
        if (plain(header)) { // the common case, nothing to decode or check
            out.assign(raw);
            if (escaped && m_backslashes)
                unescape(out);
            return true;
        }
        m_badQuotedPrintable = false;
        std::string_view decoded;
        if (!decode(raw, header, line, true, decoded))
            return false;
        out.assign(decoded);
        if (escaped && (m_backslashes || decoded.data() != raw.data()))
            unescape(out);
        tellBadQuotedPrintable(header, line, out);
        return true;
    }

    void tellBadQuotedPrintable(const Header &header, std::int32_t line, std::string_view value)
    {
        if (m_badQuotedPrintable)
            m_contact.leftOut.push_back(
                {Why::BadQuotedPrintable, upperAscii(header.name), std::string(value), line});
    }

    // The value in m_value is kept when it is the first, or marked more preferred than the one
    // kept so far; the other goes into leftOut.
    void choose(KeptEntry &kept, std::string &field, std::string_view property, int pref)
    {
        auto &leftOut = m_contact.leftOut;
        if (!kept.have) {
            field.swap(m_value);
            kept = {true, pref, leftOut.size()};
            return;
        }
        if (pref < kept.pref) {
            field.swap(m_value);
            leftOut.insert(leftOut.begin() + static_cast<std::ptrdiff_t>(kept.slot),
                           {Why::NotFirst, std::string(property), m_value, 0});
            kept.pref = pref;
            kept.slot = leftOut.size();
            return;
        }
        leftOut.push_back({Why::NotFirst, std::string(property), m_value, 0});
    }

    // The card from the line after BEGIN into m_contact; false on a fault.
    bool readCard(std::int32_t beginLine)
    {
        Contact &contact = m_contact;
        Clear(contact);
        contact.line = beginLine;
        contact.leftOut.swap(m_pending); // comments before the file's first card
        m_version21 = false;
        m_phone = m_email = m_icq = KeptEntry{};
        bool haveN = false, haveFn = false;
        Property previous = Property::Begin;
        while (!m_lines.atEnd()) {
            const std::int32_t number = m_lines.peek().number;
            const std::string_view start = m_lines.peek().text;
            if (isBlankLine(start)) {
                m_lines.take();
                continue;
            }
            if (start.starts_with('#')) {
                m_lines.take();
                contact.leftOut.push_back({Why::Comment, {}, {}, number});
                continue;
            }
            const auto header = readLogicalLine();
            if (!header) {
                // A line going on from the property before it without the blank of a fold.
                if (isKept(previous)) {
                    fail(ReadFailure::BadLine, number);
                    return false;
                }
                contact.leftOut.push_back(
                    {Why::Continuation, upperAscii(m_previousName), {}, number});
                continue;
            }
            const std::string_view name = header->name;
            const Property property = propertyOf(name);
            previous = property;
            if (!isKept(property))
                m_previousName.assign(name);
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
                contact.leftOut.push_back({Why::NoPlace, upperAscii(name), {}, 0});
                continue;
            }
            switch (property) {
            case Property::N:
                if (haveN) {
                    contact.leftOut.push_back({Why::NotFirst, "N", {}, 0});
                    break;
                }
                haveN = true;
                readName(*header, number);
                break;
            case Property::Fn:
                // Only the first is kept, though each must be readable.
                text(header->value, *header, number, haveFn ? m_value : contact.formattedName);
                haveFn = true;
                break;
            case Property::Tel:
                if (text(header->value, *header, number, m_value)) {
                    if (header->uri && m_value.size() >= 4 &&
                        equalsIgnoringCase(std::string_view(m_value).substr(0, 4), "tel:")) {
                        percentDecoded(std::string_view(m_value).substr(4), m_uri);
                        m_value.swap(m_uri);
                    }
                    choose(m_phone, contact.values.Phone, "TEL", header->pref);
                }
                break;
            case Property::Email:
                if (text(header->value, *header, number, m_value))
                    choose(m_email, contact.values.Email, "EMAIL", header->pref);
                break;
            case Property::XIcq:
                if (text(header->value, *header, number, m_value))
                    choose(m_icq, contact.values.Icq, "X-ICQ", header->pref);
                break;
            case Property::Impp:
                readImpp(*header, number);
                break;
            default: {
                // Not kept: a value that cannot be read is told and skipped.
                m_badQuotedPrintable = false;
                std::string_view ignored;
                if (decode(header->value, *header, number, false, ignored))
                    contact.leftOut.push_back({Why::NoPlace, upperAscii(name), {}, 0});
            }
            }
            if (m_error)
                return false;
        }
        fail(ReadFailure::CardNotClosed, beginLine);
        return false;
    }

    // N: surname; first name; patronymic (the additional names); prefixes and suffixes, which
    // the book has no field for. The whole value is decoded first: a code page of two-byte
    // characters may hold a backslash or a semicolon inside one.
    void readName(const Header &header, std::int32_t line)
    {
        std::string_view value = header.value;
        if (!plain(header)) {
            m_badQuotedPrintable = false;
            if (!decode(header.value, header, line, true, value))
                return;
            tellBadQuotedPrintable(header, line, value);
        }
        std::size_t at = 0;
        for (std::size_t i = 0; at != std::string_view::npos; ++i) {
            const std::string_view component = nextComponent(value, at);
            std::string &into = i < 3 ? m_contact.values.field(static_cast<BookField>(i)) : m_value;
            into.assign(component);
            if (m_backslashes || value.data() != header.value.data())
                unescape(into);
            if (i >= 3 && !into.empty())
                m_contact.leftOut.push_back({Why::NoPlace, "N", into, 0});
        }
    }

    // IMPP:icq:... is the ICQ number; other messengers have no field.
    void readImpp(const Header &header, std::int32_t line)
    {
        if (!text(header.value, header, line, m_value, false))
            return;
        if (m_value.size() >= 4 &&
            equalsIgnoringCase(std::string_view(m_value).substr(0, 4), "icq:")) {
            percentDecoded(std::string_view(m_value).substr(4), m_uri);
            m_value.swap(m_uri);
            choose(m_icq, m_contact.values.Icq, "IMPP", header.pref);
        } else {
            m_contact.leftOut.push_back({Why::NoPlace, "IMPP", m_value, 0});
        }
    }

    // A card without a name of its own keeps its formatted name whole as the surname; the
    // entries left out beside one marked preferred say so.
    void finish(Contact &contact, bool haveN) const
    {
        TBookRecord &v = contact.values;
        const bool nameless = v.Surname.empty() && v.FirstName.empty() && v.Patronymic.empty();
        if ((!haveN || nameless) && !contact.formattedName.empty())
            v.Surname = contact.formattedName;
        if (m_phone.pref == kNotPreferred && m_email.pref == kNotPreferred &&
            m_icq.pref == kNotPreferred)
            return;
        for (LeftOut &left : contact.leftOut) {
            if (left.why != Why::NotFirst)
                continue;
            const KeptEntry &kept = left.property == "TEL"     ? m_phone
                                    : left.property == "EMAIL" ? m_email
                                    : left.property == "N"     ? KeptEntry{}
                                                               : m_icq;
            if (kept.have && kept.pref != kNotPreferred)
                left.why = Why::NotPreferred;
        }
    }

    PhysicalLines m_lines;
    const bool m_inputIsUtf8;
    // Without a backslash in the file (or in a decoded value) no value has an escape.
    const bool m_backslashes;
    CharsetDecoder m_charsets;
    // Kept from one line and card to the next, so that reading allocates little.
    Contact m_contact;
    std::vector<LeftOut> m_pending;
    KeptEntry m_phone, m_email, m_icq;
    std::string m_previousName;
    std::string m_logical;
    std::string m_unquoted;
    std::string m_decoded;
    std::string m_value;
    std::string m_uri;
    bool m_badQuotedPrintable = false;
    bool m_version21 = false;
    std::optional<ReadError> m_error;
};

} // namespace

namespace {

// The content line from start to the end of out is done: CRLF behind it, folded in place in
// the rare case that it passes 75 octets (a long name), so that short lines are copied once.
void endLine(std::string &out, std::size_t start)
{
    if (out.size() - start <= kFoldAt) {
        out += "\r\n";
        return;
    }
    thread_local std::string line;
    line.assign(out, start);
    out.resize(start);
    appendFolded(out, line);
}

} // namespace

void AppendVCard(const TBookRecord &record, std::string &out, std::vector<LostCharacter> &lost)
{
    // Kept from one card to the next: an export writes a hundred thousand of them.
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
    std::size_t start = out.size();
    out += "FN:";
    bool first = true;
    for (const std::string &name : names) {
        if (name.empty())
            continue;
        if (!first)
            out += ' ';
        out += name;
        first = false;
    }
    endLine(out, start);

    start = out.size();
    out += "N:";
    out += names[0];
    out += ';';
    out += names[1];
    out += ';';
    out += names[2];
    out += ";;";
    endLine(out, start);

    if (!record.Phone.empty()) {
        start = out.size();
        out += "TEL:";
        appendText(out, record.Phone, BookField::Phone, &lost);
        endLine(out, start);
    }
    if (!record.Email.empty()) {
        start = out.size();
        out += "EMAIL:";
        appendText(out, record.Email, BookField::Email, &lost);
        endLine(out, start);
    }
    if (!record.Icq.empty()) {
        start = out.size();
        out += "IMPP:icq:";
        appendPercentEncoded(out, record.Icq);
        endLine(out, start);
    }
    out += "END:VCARD\r\n";
}

std::optional<ReadError> ReadVCards(std::string_view bytes, const ContactSink &each,
                                    std::int32_t firstLine)
{
    std::string utf8;
    if (firstLine == 1) {
        if (const auto fault = Utf16AsUtf8(bytes, utf8))
            return fault;
    }
    return Reader(bytes, firstLine).run(each);
}

ReadOutcome ReadVCards(std::string_view bytes)
{
    return Collect([&](const ContactSink &each) { return ReadVCards(bytes, each); });
}

} // namespace phonebook::exchange
