#pragma once

// The framework's own small streaming XML reader. Each NextElement call
// returns the next piece of a document (start tag with attributes, end tag,
// text run, processing instruction or comment), keeps the path of open
// elements and checks that end tags match. It is lenient where documents are
// sloppy (unquoted attribute values, "<a/>" without a blank) and strict about
// structure. TinyXML reads the game's own documents; this reader is separate.
//
// Threads: one parser belongs to one thread.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace Glim {

// One piece of a document. A plain record that owns its members.
class XmlElement {
public:
    static constexpr int TYPE_NONE = 0;
    static constexpr int TYPE_START = 1;
    static constexpr int TYPE_END = 2;
    static constexpr int TYPE_TEXT = 3;
    static constexpr int TYPE_INSTRUCTION = 4;
    static constexpr int TYPE_COMMENT = 5;

    using AttributeMap = std::map<std::string, std::string>;

    XmlElement() = default;
    XmlElement(const XmlElement& other);
    XmlElement& operator=(const XmlElement& other);
    XmlElement(XmlElement&&) noexcept = default;
    XmlElement& operator=(XmlElement&&) noexcept = default;
    ~XmlElement() = default;

    // Inserts or replaces name -> value; true when the name was new. Every
    // call except for the name "/" appends the entry to m_AttributeOrder, so a
    // name given twice is listed twice.
    bool AddAttribute(const std::string& name, const std::string& value);

    int m_iType = TYPE_NONE;
    std::string m_sSection;       // open elements when it began, joined by '/'
    std::string m_sValue;         // tag name, text, or instruction target
    std::string m_sInstruction;   // rest of an instruction; body of a comment
    AttributeMap m_Attributes;    // case-sensitive names
    std::vector<AttributeMap::iterator> m_AttributeOrder;
};

class XmlParser {
public:
    XmlParser() = default;
    ~XmlParser() = default;
    XmlParser(const XmlParser&) = delete;
    XmlParser& operator=(const XmlParser&) = delete;

    // Reads the whole file through the group file store (a full path below
    // the program folder is reduced to the store's form) and starts reading
    // it from its first character. False, with nothing open, when the store
    // cannot open it.
    [[nodiscard]] bool OpenFile(std::string_view fileName);
    // Starts reading a copy of `bytes`; the file name becomes `name`.
    void OpenBuffer(std::string_view bytes, std::string_view name = {});

    // Fills `element` with the next piece. False at the end of the document
    // (clean end: no error) or on an error, whose text HasFailed and
    // GetErrorText report; the caller adds the line and file. The parser is
    // not reset by an error: the next call goes on with the next character.
    [[nodiscard]] bool NextElement(XmlElement& element);

    // When false (the default), comments are read and skipped.
    void AllowComments(bool allow) { m_bAllowComments = allow; }

    std::string GetFileName() const { return m_sFileName; }
    const std::string& GetErrorText() const { return m_sErrorText; }
    bool HasFailed() const { return m_bHasFailed; }
    int GetCurrentLineNum() const { return m_iLineNum; }
    const std::string& GetSection() const { return m_sSection; }

private:
    enum class ReadResult { Char, End, Illegal };
    enum class Encoding { Bytes, Utf8, Utf16Le, Utf16Be };

    // Starts the character source on m_Bytes: a byte-order mark chooses
    // UTF-8 or UTF-16, otherwise every byte is one character of the code page.
    void StartSource();
    ReadResult ReadSourceChar(char16_t& c);
    void Fail(const char* text);

    std::string m_sFileName;
    std::string m_sErrorText;
    bool m_bHasFailed = false;
    int m_iLineNum = 0;

    bool m_bSourceOpen = false;
    std::string m_Bytes;
    size_t m_iBytePos = 0;
    Encoding m_Encoding = Encoding::Bytes;
    int m_iUtf8Trail = 0;   // continuation bytes of a checked sequence still to deliver

    std::vector<char16_t> m_PushBack;   // read before the source, last pushed first
    std::string m_sSection;
    bool m_bAllowComments = false;
};

} // namespace Glim
