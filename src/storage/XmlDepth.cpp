#include "storage/XmlDocument.h"

#include <cstring>

namespace Glim {

namespace {

// The scan follows TinyXML 2.6's reading of markup closely enough that its
// count never falls below the library's real nesting on any text the library
// accepts: an element opens at '<' followed by a letter, '_' or a byte of
// 127 and above, closes at "</" or "/>", and comments, CDATA sections, other
// "<!" and "<?" nodes, quoted attribute values and end tags hide what they
// hold. Where TinyXML stops at an error the count no longer matters, so the
// scan may be wrong there in either direction.
class DepthScan {
public:
    explicit DepthScan(std::string_view text) : m_text(text) {}

    // True when some element lies deeper than `limit` levels.
    bool Exceeds(int limit)
    {
        int depth = 0;
        size_t at = 0;
        const size_t length = m_text.size();
        while ((at = m_text.find('<', at)) != std::string_view::npos) {
            if (StartsWithNoCase(at, "<?xml")) {
                // Whether blanks around a declaration's '=' include UTF-8
                // byte-order marks depends on the encoding TinyXML settled
                // on; when the two readings end the node in different places
                // nothing after it can be matched, so only opening tags count
                // from there on.
                const size_t plain = DeclarationEnd(at, false);
                const size_t withMarks = DeclarationEnd(at, true);
                if (plain != withMarks)
                    return OpensExceed(at + 1, depth, limit);
                at = plain;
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
                bool selfClosing = false;
                at = TagEnd(at + 2, selfClosing);
                if (!selfClosing)
                    ++depth;
            } else {
                // "<!DOCTYPE ...>", "<?...>" and a '<' before any other byte.
                at = After(at + 1, ">");
            }
        }
        return false;
    }

private:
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

    // Past the '>' that ends an element's start tag; quoted attribute values
    // hide '>' (a quote anywhere else in a tag is an error to TinyXML).
    size_t TagEnd(size_t from, bool& selfClosing) const
    {
        for (size_t at = from; at < m_text.size(); ++at) {
            const char c = m_text[at];
            if (c == '"' || c == '\'') {
                const size_t close = m_text.find(c, at + 1);
                if (close == std::string_view::npos)
                    return m_text.size();
                at = close;
            } else if (c == '>') {
                selfClosing = m_text[at - 1] == '/';
                return at + 1;
            }
        }
        return m_text.size();
    }

    size_t SkipBlanks(size_t at, bool skipMarks) const
    {
        while (at < m_text.size()) {
            if (IsBlank(m_text[at])) {
                ++at;
            } else if (skipMarks && m_text.size() - at >= 3 && m_text[at] == '\xEF' &&
                       ((m_text[at + 1] == '\xBB' && m_text[at + 2] == '\xBF') ||
                        (m_text[at + 1] == '\xBF' && (m_text[at + 2] == '\xBE' || m_text[at + 2] == '\xBF')))) {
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
    size_t DeclarationEnd(size_t start, bool skipMarks) const
    {
        const size_t length = m_text.size();
        size_t at = start + 5;
        while (at < length) {
            if (m_text[at] == '>')
                return at + 1;
            at = SkipBlanks(at, skipMarks);
            if (at >= length)
                break;
            if (!StartsWithNoCase(at, "version") && !StartsWithNoCase(at, "encoding") &&
                !StartsWithNoCase(at, "standalone")) {
                while (at < length && m_text[at] != '>' && !IsBlank(m_text[at]))
                    ++at;
                continue;
            }
            while (at < length && IsNameChar(m_text[at]))
                ++at;
            at = SkipBlanks(at, skipMarks);
            if (at >= length || m_text[at] != '=')
                return length;
            at = SkipBlanks(at + 1, skipMarks);
            if (at >= length)
                return length;
            const char c = m_text[at];
            if (c == '"' || c == '\'') {
                const size_t close = m_text.find(c, at + 1);
                if (close == std::string_view::npos)
                    return length;
                at = close + 1;
            } else {
                while (at < length && !IsBlank(m_text[at]) && m_text[at] != '/' && m_text[at] != '>') {
                    if (m_text[at] == '"' || m_text[at] == '\'')
                        return length;
                    ++at;
                }
            }
        }
        return length;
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
};

} // namespace

bool XmlNestsDeeperThan(std::string_view text, int limit)
{
    return DepthScan(text).Exceeds(limit);
}

} // namespace Glim
