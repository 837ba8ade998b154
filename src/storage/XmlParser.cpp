/*
 * Turns a document held in memory into one XML piece per call. OpenFile loads the bytes and hands
 * them to OpenBuffer, which resets the state of any earlier document and lets the byte-order mark
 * choose the encoding. NextElement then runs a state machine over single characters, taking them
 * from the push-back list first and from ReadSourceChar once that is empty. Between calls, the
 * push-back list, the byte position and the path of open elements carry the state, so pieces must
 * be read in order from one parser. Before a successful open, NextElement just returns false.
 */
#include "storage/XmlParser.h"

#include "storage/Common.h"
#include "storage/GroupFileStore.h"
#include "storage/TextConversion.h"

#include <optional>

namespace Glim {

namespace {

// Blank test of the tag and text states: the C-locale isspace of the
// character's low 8 bits, without consulting the locale.
bool IsNarrowBlank(char16_t c)
{
    // Masking first keeps the range test within one byte: 0x0120 would count as a blank here, but
    // not in IsWideBlank.
    const unsigned low = c & 0xFFu;
    return low == ' ' || (low >= '\t' && low <= '\r');
}

// Blank test of instruction targets, on the whole character.
bool IsWideBlank(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r');
}

// Text of the program is narrow: a stored character keeps its low 8 bits.
std::string Narrow(std::u16string_view text)
{
    std::string result(text.size(), '\0');
    for (size_t i = 0; i < text.size(); ++i)
        result[i] = static_cast<char>(text[i] & 0xFF);
    return result;
}

bool EndsWith(std::string_view text, std::string_view tail)
{
    // The size test must come first: with a shorter text the subtraction would wrap round and
    // substr would throw.
    return text.size() >= tail.size() && text.substr(text.size() - tail.size()) == tail;
}

} // namespace

XmlElement::XmlElement(const XmlElement& other)
    : m_iType(other.m_iType)
    , m_sSection(other.m_sSection)
    , m_sValue(other.m_sValue)
    , m_sInstruction(other.m_sInstruction)
    , m_Attributes(other.m_Attributes)
{
    // The order refers to entries of the other map; point it at our own.
    m_AttributeOrder.reserve(other.m_AttributeOrder.size());
    // Both maps hold the same keys, so find succeeds for each listed entry. A name listed twice
    // yields the same iterator twice, which keeps the order list's length.
    for (const auto& entry : other.m_AttributeOrder)
        m_AttributeOrder.push_back(m_Attributes.find(entry->first));
}

XmlElement& XmlElement::operator=(const XmlElement& other)
{
    if (this != &other) {
        // Copying first and moving afterwards means that a copy that throws leaves this element as
        // it was. The move hands over the map's nodes, so the iterators in the copied order list
        // stay valid and refer to this element's map.
        XmlElement copy(other);
        *this = std::move(copy);
    }
    return *this;
}

bool XmlElement::AddAttribute(const std::string& name, const std::string& value)
{
    // Map iterators survive later insertions, so earlier order entries stay usable. After x=1 and
    // then x=2 the list holds two iterators to one entry, and both read 2.
    auto [entry, inserted] = m_Attributes.insert_or_assign(name, value);
    if (name != "/")
        m_AttributeOrder.push_back(entry);
    return inserted;
}

bool XmlParser::OpenFile(std::string_view fileName)
{
    std::optional<std::vector<uint8_t>> bytes =
        GroupFileStore::ReadAll(GroupFileStore::RelativeName(fileName));
    if (!bytes) {
        // Nothing of an earlier document may be read after a failed open.
        OpenBuffer({}, fileName);
        // Must follow OpenBuffer, because StartSource marks the source as open. HasFailed stays
        // false here: only the return value reports a file that could not be read.
        m_bSourceOpen = false;
        return false;
    }
    // OpenBuffer copies the bytes into m_Bytes, so the local vector may go out of scope
    // afterwards.
    OpenBuffer(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()),
               fileName);
    return true;
}

// Sets back everything tied to a document; only the AllowComments choice is kept. Clearing the
// push-back list matters because an end tag queued for "<a/>" would otherwise open the next
// document. m_Bytes has to be filled before StartSource looks at its first bytes.
void XmlParser::OpenBuffer(std::string_view bytes, std::string_view name)
{
    m_sFileName = name;
    m_Bytes = bytes;
    m_sErrorText.clear();
    m_bHasFailed = false;
    m_iLineNum = 1;
    m_PushBack.clear();
    m_sSection.clear();
    StartSource();
}

void XmlParser::StartSource()
{
    m_iBytePos = 0;
    m_iUtf8Trail = 0;
    m_Encoding = Encoding::Bytes;
    const std::string_view bytes = m_Bytes;
    if (bytes.starts_with("\xEF\xBB\xBF")) {
        m_Encoding = Encoding::Utf8;
        // The position starts behind the mark, so the mark itself is never delivered as text.
        m_iBytePos = 3;
    } else if (bytes.starts_with("\xFF\xFE")) {
        m_Encoding = Encoding::Utf16Le;
        m_iBytePos = 2;
    } else if (bytes.starts_with("\xFE\xFF")) {
        m_Encoding = Encoding::Utf16Be;
        m_iBytePos = 2;
    }
    m_bSourceOpen = true;
}

// Characters reach the program as narrow text, so the source delivers only
// characters that survive that: code-page bytes as they are, UTF-8 as its
// checked bytes (the text stays UTF-8), UTF-16 units up to 0xFF. Everything
// else is an illegal character, after which reading goes on behind it.
XmlParser::ReadResult XmlParser::ReadSourceChar(char16_t& c)
{
    // Each result other than End moves the position forward, so a caller that reads on after
    // illegal input still reaches the end.
    if (!m_bSourceOpen || m_iBytePos >= m_Bytes.size())
        return ReadResult::End;
    const std::string_view rest = std::string_view(m_Bytes).substr(m_iBytePos);
    const auto byte = static_cast<uint8_t>(rest[0]);

    switch (m_Encoding) {
    case Encoding::Bytes:
        ++m_iBytePos;
        c = byte;
        return ReadResult::Char;

    case Encoding::Utf8:
        // A sequence is checked once, at its first byte. For a length of 3 the trail becomes 2,
        // and the next two calls deliver the remaining bytes unchecked.
        if (m_iUtf8Trail > 0) {
            --m_iUtf8Trail;
        } else {
            const int length = static_cast<int>(hxUtf8SequenceLength(rest));
            // Only one byte is skipped, so reading resumes at the very next byte, which may begin
            // a valid sequence.
            if (length == 0) {
                ++m_iBytePos;
                return ReadResult::Illegal;
            }
            m_iUtf8Trail = length - 1;
        }
        ++m_iBytePos;
        c = byte;
        return ReadResult::Char;

    case Encoding::Utf16Le:
    case Encoding::Utf16Be: {
        // A lone last byte cannot form a unit. Jumping to the end reports it once, and the
        // following call returns End.
        if (rest.size() < 2) {
            m_iBytePos = m_Bytes.size();
            return ReadResult::Illegal;
        }
        const auto second = static_cast<uint8_t>(rest[1]);
        m_iBytePos += 2;
        // The bytes 41 00 give 0x0041 in little-endian order and 0x4100 in big-endian order; the
        // first is delivered, the second is illegal.
        const char16_t unit = m_Encoding == Encoding::Utf16Le
            ? static_cast<char16_t>(byte | (second << 8))
            : static_cast<char16_t>((byte << 8) | second);
        if (unit > 0xFF)
            return ReadResult::Illegal;
        c = unit;
        return ReadResult::Char;
    }
    }
    return ReadResult::End;
}

// The failure flag and text stay until OpenBuffer clears them; a later NextElement call that
// succeeds does not reset them.
void XmlParser::Fail(const char* text)
{
    m_sErrorText = text;
    m_bHasFailed = true;
}

// Collects characters until a piece is complete. In the inner loop, break means complete, continue
// asks for the next character, and return false ends the call. The outer loop repeats only to pass
// over a comment that the caller does not want.
bool XmlParser::NextElement(XmlElement& element)
{
    for (;;) {
        element.m_iType = XmlElement::TYPE_NONE;
        // Taken before this piece changes the path. For "<a><b></b></a>" the start tag of b
        // reports "a" and its end tag reports "a/b".
        element.m_sSection = m_sSection;
        element.m_sValue.clear();
        element.m_sInstruction.clear();
        element.m_AttributeOrder.clear();
        element.m_Attributes.clear();

        bool inQuote = false;
        bool spacePending = false;
        bool quoteClosed = false;
        bool inAttributes = false;
        bool inAttributeValue = false;
        std::u16string attributeName;
        std::u16string attributeValue;
        std::u16string lastAttributeName;

        // Entities are decoded on the wide text before narrowing. The buffers are left as they
        // are, so a caller that goes on collecting attributes must clear them.
        const auto storePendingAttribute = [&] {
            const std::string name = Narrow(DecodeXmlEntitiesW(attributeName));
            element.AddAttribute(name, Narrow(DecodeXmlEntitiesW(attributeValue)));
        };

        for (;;) {
            char16_t c = 0;
            bool haveChar = false;
            // Pushed-back characters do not count lines: a line feed is counted when it comes from
            // the source.
            if (!m_PushBack.empty()) {
                c = m_PushBack.back();
                m_PushBack.pop_back();
                haveChar = true;
            } else {
                switch (ReadSourceChar(c)) {
                case ReadResult::Char:
                    haveChar = true;
                    if (c == u'\n')
                        ++m_iLineNum;
                    break;
                case ReadResult::Illegal:
                    Fail("Illegal Character");
                    break;
                case ReadResult::End:
                    break;
                }
            }
            if (!haveChar) {
                // With no piece begun, the end of input is a clean end. Blanks after the last tag
                // do not begin one, whereas text that no '<' follows does.
                if (element.m_iType != XmlElement::TYPE_NONE)
                    Fail("Unexpected End of File");
                return false;
            }

            int& type = element.m_iType;
            std::string& value = element.m_sValue;
            std::string& instruction = element.m_sInstruction;

            // Handled before quotes and markup, so '<', '>' and '"' inside a comment are plain
            // characters. The blank after "!--" was consumed by the switch to this state: "<!-- hi
            // -->" leaves "hi " as the body.
            if (type == XmlElement::TYPE_COMMENT) {
                instruction += static_cast<char>(c & 0xFF);
                if (c == u'>' && EndsWith(instruction, "-->")) {
                    instruction.resize(instruction.size() - 3);
                    break;
                }
                continue;
            }

            if (type == XmlElement::TYPE_INSTRUCTION) {
                // The target ends at the first blank, which is stored as the first character of
                // the rest. "<?xml a?>" gives the value "xml" and the instruction " a"; without a
                // blank, "<?xml?>" ends while still in the value.
                std::string& receiver =
                    (instruction.empty() && !IsWideBlank(c)) ? value : instruction;
                receiver += static_cast<char>(c & 0xFF);
                if (c == u'>' && EndsWith(receiver, "?>")) {
                    receiver.resize(receiver.size() - 2);
                    break;
                }
                continue;
            }

            const bool inTag = type == XmlElement::TYPE_START || type == XmlElement::TYPE_END;
            // Between quotes, '<', '>', blanks and control characters lose their meaning and are
            // stored. Tags drop the quote characters themselves, while text keeps them.
            if (c == u'"') {
                if (inQuote)
                    quoteClosed = true;
                inQuote = !inQuote;
                if (inTag)
                    continue;
            } else if (!inQuote) {
                if (c == u'<') {
                    if (type == XmlElement::TYPE_TEXT) {
                        // The '<' belongs to the next piece, so it goes back for the next call to
                        // start with.
                        m_PushBack.push_back(c);
                        break;
                    }
                    if (type == XmlElement::TYPE_NONE) {
                        type = XmlElement::TYPE_START;
                        continue;
                    }
                    Fail("Unexpected '<'");
                    return false;
                }

                if (c == u'>') {
                    if (type == XmlElement::TYPE_START) {
                        quoteClosed = false;
                        bool selfClosing = false;
                        // A '/' after a blank, as in "<a x=\"1\" />", was collected as an
                        // attribute name of its own. It is recognised here and not stored as an
                        // attribute.
                        if (attributeName == u"/") {
                            selfClosing = true;
                        } else {
                            if (!attributeName.empty()) {
                                // The last attribute is still pending, since attributes are stored
                                // only when the next one begins. Its name is remembered to look up
                                // the stored value: "<a x=1/>" stored "1/", which becomes "1"
                                // below. A '/' right behind a closing quote arrives the same way.
                                lastAttributeName = DecodeXmlEntitiesW(attributeName);
                                storePendingAttribute();
                                attributeName.clear();
                                attributeValue.clear();
                            }
                            if (!lastAttributeName.empty()) {
                                // An unquoted last value swallowed the '/' of "/>".
                                auto entry = element.m_Attributes.find(Narrow(lastAttributeName));
                                if (entry != element.m_Attributes.end() && EndsWith(entry->second, "/")) {
                                    entry->second.pop_back();
                                    entry->second = DecodeXmlEntities(entry->second);
                                    selfClosing = true;
                                }
                            } else if (EndsWith(value, "/")) {
                                value.pop_back();
                                selfClosing = true;
                            }
                        }
                        if (selfClosing) {
                            // The next call returns the matching end tag.
                            const std::string endTag = "</" + value + ">";
                            // The list is read from its back, so the tag goes in reversed: for
                            // "</a>" the '<' is pushed last and read first. The cast keeps bytes
                            // above 0x7F from being sign-extended.
                            for (auto it = endTag.rbegin(); it != endTag.rend(); ++it)
                                m_PushBack.push_back(static_cast<uint8_t>(*it));
                            attributeName.clear();
                        }
                        if (!m_sSection.empty())
                            m_sSection += '/';
                        // The name goes in before its entities are decoded. The end tag is
                        // compared in the same undecoded form, so both sides match.
                        m_sSection += value;
                        break;
                    }
                    if (type == XmlElement::TYPE_END) {
                        if (m_sSection.empty()) {
                            Fail("Unexpected End");
                            return false;
                        }
                        // With the path "a/b", the slash is at 1 and the open name is "b"; closing
                        // it cuts the path to "a". Without a slash the whole path is the name and
                        // the path becomes empty. A mismatch leaves the path unchanged.
                        const size_t slash = m_sSection.rfind('/');
                        const size_t nameStart = slash == std::string::npos ? 0 : slash + 1;
                        const std::string openName = m_sSection.substr(nameStart);
                        if (openName != value) {
                            m_sErrorText = "End '" + value + "' Doesn't Match Start '" + openName + "'";
                            m_bHasFailed = true;
                            return false;
                        }
                        m_sSection.resize(slash == std::string::npos ? 0 : slash);
                        break;
                    }
                    Fail("Unexpected '>'");
                    return false;
                }

                // Only a '/' directly behind the '<' makes an end tag; once the name has begun, it
                // is stored like any other character.
                if (type == XmlElement::TYPE_START && value.empty() && c == u'/') {
                    type = XmlElement::TYPE_END;
                    continue;
                }
                if (type == XmlElement::TYPE_START && value.empty() && c == u'?') {
                    type = XmlElement::TYPE_INSTRUCTION;
                    continue;
                }
                // Blanks are only noted and take effect when another character is stored. That
                // drops leading and trailing ones, and blanks between two tags produce no text
                // piece.
                if (IsNarrowBlank(c)) {
                    if (!value.empty())
                        spacePending = true;
                    if (type == XmlElement::TYPE_START && value == "!--")
                        type = XmlElement::TYPE_COMMENT;
                    continue;
                }
                // The blanks are already handled, so this catches the remaining control characters
                // outside quotes, including zero.
                if (c <= 32) {
                    Fail("Illegal Character");
                    return false;
                }
            }

            // Store the character.
            if (type == XmlElement::TYPE_NONE)
                type = XmlElement::TYPE_TEXT;

            if (type == XmlElement::TYPE_START) {
                // The first blank after the tag name starts the attributes. Later, a blank ends an
                // attribute if its value has characters or was a closed quote, or if no '='
                // follows the name. So x="" y=1 gives two attributes, while "x = 1" stays one.
                if (spacePending) {
                    if (!inAttributes) {
                        inAttributes = true;
                        inAttributeValue = false;
                    } else if ((inAttributeValue && (!attributeValue.empty() || quoteClosed))
                               || (!inAttributeValue && c != u'=')) {
                        storePendingAttribute();
                        attributeName.clear();
                        attributeValue.clear();
                        lastAttributeName.clear();
                        inAttributeValue = false;
                    }
                    spacePending = false;
                }
                if (inAttributes) {
                    if (c == u'=') {
                        inAttributeValue = true;
                        quoteClosed = false;
                    } else if (inAttributeValue) {
                        attributeValue += c;
                    } else {
                        attributeName += c;
                    }
                } else {
                    value += static_cast<char>(c & 0xFF);
                }
            } else {
                // End tags and text: a run of blanks becomes one blank, leading
                // and trailing blanks are dropped.
                if (spacePending) {
                    value += ' ';
                    spacePending = false;
                }
                value += static_cast<char>(c & 0xFF);
            }
        }

        if (!attributeName.empty())
            storePendingAttribute();
        // Decoding waits until the piece is complete, so an "&lt;" in text is never taken for the
        // start of a tag. Comment bodies and instruction rests are left undecoded.
        element.m_sValue = DecodeXmlEntities(element.m_sValue);
        if (element.m_iType == XmlElement::TYPE_COMMENT && !m_bAllowComments)
            continue;
        return true;
    }
}

} // namespace Glim
