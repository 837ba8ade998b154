#include "storage/XmlDocument.h"

#include <algorithm>

namespace Glim {

namespace {

// How TinyXML 2.6 steps through text content and quoted attribute values:
// one byte at a time, or, reading UTF-8, over as many bytes as a lead byte
// announces (whatever they are). Either: the document's encoding cannot be
// told, so both readings are followed and any place where they part is
// treated as the worst case.
enum class Reading { Bytes, Utf8, Either };

// TinyXML's table of UTF-8 sequence lengths by lead byte.
size_t Utf8Step(unsigned char byte)
{
    if (byte >= 0xC2 && byte <= 0xDF)
        return 2;
    if (byte >= 0xE0 && byte <= 0xEF)
        return 3;
    if (byte >= 0xF0 && byte <= 0xF4)
        return 4;
    return 1;
}

// The scan follows TinyXML 2.6's reading of markup closely enough that its
// count never falls below the library's real nesting on any text the library
// accepts: an element opens at '<' followed by a letter, '_' or a byte of
// 127 and above, closes at "</" or "/>", and comments, CDATA sections, other
// "<!" and "<?" nodes, quoted attribute values, end tags and (reading UTF-8)
// the bytes a lead byte claims hide what they hold. Where TinyXML stops at an
// error the count no longer matters. Where the scan cannot follow the library
// for certain, it counts every opening tag from there on and closes nothing.
class DepthScan {
public:
    DepthScan(std::string_view text, TiXmlEncoding encoding) : m_text(text)
    {
        if (encoding == TIXML_ENCODING_UTF8) {
            m_reading = Reading::Utf8;
        } else if (encoding == TIXML_ENCODING_LEGACY) {
            m_reading = Reading::Bytes;
        } else if (StartsWith(0, "\xEF\xBB\xBF")) {
            m_reading = Reading::Utf8;
        } else {
            // Until the first declaration at the top says otherwise.
            m_reading = Reading::Bytes;
            m_encodingOpen = true;
        }
    }

    // True when some element lies deeper than `limit` levels.
    bool Exceeds(int limit)
    {
        int depth = 0;
        size_t at = 0;
        const size_t length = m_text.size();
        for (;;) {
            const size_t markup = Follow(at, [this](size_t from, Reading r) { return ContentEnd(from, r); });
            if (markup == kLost)
                return OpensExceed(at, depth, limit);
            at = markup;
            if (at >= length)
                return false;

            if (StartsWithNoCase(at, "<?xml")) {
                std::string_view encodingValue;
                const size_t end = Follow(at, [&](size_t from, Reading r) {
                    return DeclarationEnd(from, r, encodingValue);
                });
                if (end == kLost)
                    return OpensExceed(at, depth, limit);
                if (depth == 0 && m_encodingOpen)
                    SettleEncoding(encodingValue);
                at = end;
            } else if (StartsWith(at, "<!--")) {
                at = After(at + 4, "-->");
            } else if (StartsWith(at, "<![CDATA[")) {
                at = After(at + 9, "]]>");
            } else if (StartsWith(at, "</")) {
                // An end tag inside an element, or an unknown node at the top:
                // either way it reaches to the next '>'.
                if (depth > 0)
                    --depth;
                at = After(at + 2, ">");
            } else if (at + 1 < length && IsNameStart(m_text[at + 1])) {
                // An empty element lies one level down as well; it only
                // leaves nothing open behind it.
                if (depth + 1 > limit)
                    return true;
                const size_t end = Follow(at + 2, [this](size_t from, Reading r) { return TagEnd(from, r); });
                if (end == kLost)
                    return OpensExceed(at + 1, depth + 1, limit);
                if (m_text[end - 1] != '>' || m_text[end - 2] != '/')
                    ++depth;
                at = end;
            } else {
                // "<!DOCTYPE ...>", "<?...>" and a '<' before any other byte.
                at = After(at + 1, ">");
            }
        }
    }

private:
    static constexpr size_t kLost = static_cast<size_t>(-1);

    static bool IsNameStart(char c)
    {
        const unsigned char byte = static_cast<unsigned char>(c);
        return byte >= 127 || c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    }

    static bool IsNameChar(char c)
    {
        return IsNameStart(c) || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == ':';
    }

    static bool IsBlank(char c)
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

    // Runs `step` under the current reading; reading Either, under both, and
    // kLost when they end in different places.
    template <class Step>
    size_t Follow(size_t from, Step step) const
    {
        if (m_reading != Reading::Either)
            return step(from, m_reading);
        const size_t bytes = step(from, Reading::Bytes);
        return step(from, Reading::Utf8) == bytes ? bytes : kLost;
    }

    bool StartsWith(size_t at, std::string_view prefix) const
    {
        return m_text.substr(at, prefix.size()) == prefix;
    }

    bool StartsWithNoCase(size_t at, std::string_view prefix) const
    {
        if (m_text.size() - at < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (Lower(m_text[at + i]) != prefix[i])
                return false;
        }
        return true;
    }

    // Just past the first `end` at or after `from`; the end of the text when
    // there is none.
    size_t After(size_t from, std::string_view end) const
    {
        const size_t found = m_text.find(end, from);
        return found == std::string_view::npos ? m_text.size() : found + end.size();
    }

    // The first `stop` byte TinyXML meets stepping from `from`, or the end
    // of the text. Entities never hide it: a valid one holds only digits and
    // letters, an invalid one stops TinyXML.
    size_t StepTo(size_t from, char stop, Reading reading) const
    {
        if (reading == Reading::Bytes) {
            const size_t found = m_text.find(stop, from);
            return found == std::string_view::npos ? m_text.size() : found;
        }
        size_t at = from;
        while (at < m_text.size() && m_text[at] != stop)
            at += Utf8Step(static_cast<unsigned char>(m_text[at]));
        return std::min(at, m_text.size());
    }

    // Where text content ends: the next '<'.
    size_t ContentEnd(size_t from, Reading reading) const { return StepTo(from, '<', reading); }

    // Just past a quoted value whose opening quote is at `quote`.
    size_t QuotedEnd(size_t quote, Reading reading) const
    {
        const size_t close = StepTo(quote + 1, m_text[quote], reading);
        return std::min(close + 1, m_text.size());
    }

    // Past the '>' that ends an element's start tag; quoted attribute values
    // hide '>' (a quote anywhere else in a tag is an error to TinyXML).
    size_t TagEnd(size_t from, Reading reading) const
    {
        for (size_t at = from; at < m_text.size();) {
            const char c = m_text[at];
            if (c == '"' || c == '\'') {
                at = QuotedEnd(at, reading);
            } else if (c == '>') {
                return at + 1;
            } else {
                ++at;
            }
        }
        return m_text.size();
    }

    // TinyXML skips UTF-8 byte-order marks with the blanks when reading UTF-8.
    size_t SkipBlanks(size_t at, Reading reading) const
    {
        while (at < m_text.size()) {
            if (IsBlank(m_text[at])) {
                ++at;
            } else if (reading == Reading::Utf8 &&
                       (StartsWith(at, "\xEF\xBB\xBF") || StartsWith(at, "\xEF\xBF\xBE") ||
                        StartsWith(at, "\xEF\xBF\xBF"))) {
                at += 3;
            } else {
                break;
            }
        }
        return at;
    }

    // Past the end of the "<?xml" node at `start`: its "version", "encoding"
    // and "standalone" attributes may hold '>' in quotes, anything else ends
    // at the first '>' or blank. The end of the text where TinyXML would fail.
    // `encodingValue` receives the raw text of the last "encoding" value.
    size_t DeclarationEnd(size_t start, Reading reading, std::string_view& encodingValue) const
    {
        const size_t length = m_text.size();
        size_t at = start + 5;
        while (at < length) {
            if (m_text[at] == '>')
                return at + 1;
            at = SkipBlanks(at, reading);
            if (at >= length)
                break;
            const bool isEncoding = StartsWithNoCase(at, "encoding");
            if (!isEncoding && !StartsWithNoCase(at, "version") && !StartsWithNoCase(at, "standalone")) {
                while (at < length && m_text[at] != '>' && !IsBlank(m_text[at]))
                    ++at;
                continue;
            }
            while (at < length && IsNameChar(m_text[at]))
                ++at;
            at = SkipBlanks(at, reading);
            if (at >= length || m_text[at] != '=')
                return length;
            at = SkipBlanks(at + 1, reading);
            if (at >= length)
                return length;
            const size_t valueStart = at;
            size_t valueEnd = at;
            if (m_text[at] == '"' || m_text[at] == '\'') {
                at = QuotedEnd(at, reading);
                if (at >= length)
                    return length;
                valueEnd = at - 1;
                if (isEncoding)
                    encodingValue = m_text.substr(valueStart + 1, valueEnd - valueStart - 1);
                continue;
            }
            while (at < length && !IsBlank(m_text[at]) && m_text[at] != '/' && m_text[at] != '>') {
                if (m_text[at] == '"' || m_text[at] == '\'')
                    return length;
                ++at;
            }
            if (isEncoding)
                encodingValue = m_text.substr(valueStart, at - valueStart);
        }
        return length;
    }

    // TinyXML settles a document of unknown encoding by its first top-level
    // declaration: no encoding, or one beginning with "UTF-8" or "UTF8", is
    // UTF-8; anything else is read byte by byte. An entity in the value
    // hides what it says.
    void SettleEncoding(std::string_view value)
    {
        m_encodingOpen = false;
        if (value.find('&') != std::string_view::npos) {
            m_reading = Reading::Either;
            return;
        }
        const bool utf8 = value.empty() || StartsWithNoCaseIn(value, "utf-8") || StartsWithNoCaseIn(value, "utf8");
        m_reading = utf8 ? Reading::Utf8 : Reading::Bytes;
    }

    static bool StartsWithNoCaseIn(std::string_view text, std::string_view prefix)
    {
        if (text.size() < prefix.size())
            return false;
        for (size_t i = 0; i < prefix.size(); ++i) {
            if (Lower(text[i]) != prefix[i])
                return false;
        }
        return true;
    }

    // Every possible opening tag from `from` on counts; nothing closes.
    bool OpensExceed(size_t from, int depth, int limit) const
    {
        for (size_t at = from; at + 1 < m_text.size(); ++at) {
            if (m_text[at] == '<' && IsNameStart(m_text[at + 1]) && ++depth > limit)
                return true;
        }
        return false;
    }

    std::string_view m_text;
    Reading m_reading = Reading::Bytes;
    bool m_encodingOpen = false;
};

} // namespace

bool XmlNestsDeeperThan(std::string_view text, int limit, TiXmlEncoding encoding)
{
    return DepthScan(text, encoding).Exceeds(limit);
}

} // namespace Glim
