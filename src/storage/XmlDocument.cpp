#include "storage/XmlDocument.h"

#include "platform/files/FileSystem.h"
#include "storage/Common.h"
#include "storage/TextConversion.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <mutex>
#include <shared_mutex>
#include <span>
#include <string_view>
#include <vector>

namespace Glim {

namespace {

// TinyXML notes in a private member, which has no accessor, whether the text
// it parsed began with a UTF-8 byte-order mark, and its own saver writes the
// mark back from it. Template arguments of an explicit instantiation are
// exempt from access checks, which lets us read the member without changing
// the library.
using BomFlag = bool TiXmlDocument::*;
BomFlag DocumentBomFlag();
template <BomFlag Member>
struct BomFlagAccess {
    friend BomFlag DocumentBomFlag() { return Member; }
};
template struct BomFlagAccess<&TiXmlDocument::useMicrosoftBOM>;

// TinyXML's white-space switch is one global that every parse reads. A
// parse that keeps white space holds this lock alone while the switch is
// off; every other parse holds it shared, so those still run side by side
// (the main menu's preload thread parses while the main thread does).
std::shared_mutex g_WhiteSpaceLock;

// Store sizes are 32-bit; a larger file on disk is not a document we load.
constexpr uint64_t kLargestDocument = std::numeric_limits<uint32_t>::max();

bool IsFullPath(std::string_view path)
{
    return !path.empty() && path.front() == '/';
}

// Where the file lies on disk: below the base folder for a store name
// (resolved without regard to case), else the full path as it is.
std::optional<std::string> DiskPath(std::string_view fileName)
{
    if (std::optional<std::string> storeName = XmlStoreName(fileName))
        return Platform::ResolveBelow(GroupFileStore::GetBaseFolder(), *storeName);
    return std::string(fileName);
}

void SetOpenError(TiXmlDocument& document)
{
    document.SetError(TiXmlBase::TIXML_ERROR_OPENING_FILE, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

void SetEmptyError(TiXmlDocument& document)
{
    document.SetError(TiXmlBase::TIXML_ERROR_DOCUMENT_EMPTY, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
}

// Well-formed UTF-8: no stray continuation byte, no cut or overlong sequence,
// no surrogate, nothing above U+10FFFF.
bool IsValidUtf8(std::string_view text)
{
    for (size_t i = 0; i < text.size();) {
        const size_t length = hxUtf8SequenceLength(text.substr(i));
        if (length == 0)
            return false;
        i += length;
    }
    return true;
}

// TinyXML reading UTF-8 steps over a whole sequence at once, as long as its
// lead byte says, even when the text ends inside it; from a lead byte just
// before the end it lands up to three bytes past the terminator and parses
// whatever lies there. This many zero bytes after the text stop it.
constexpr size_t kTerminatorBytes = 4;

// `text` holds the file's bytes plus one spare byte. Line ends become LF in
// place and the text ends at the first zero byte, as TinyXML's own loader does.
//
// Texts are saved as the bytes they hold, often in the interface language's
// code page. Read as UTF-8 (which a declaration or a byte-order mark asks
// for), such a byte would swallow the quote or '<' after it and the save
// could never be read again; so a text that is not well-formed UTF-8 is read
// in TinyXML's legacy mode, byte by byte, when the caller leaves the
// encoding open. Well-formed UTF-8 reads the same bytes in either mode but
// for U+FEFF, U+FFFE and U+FFFF, which the UTF-8 mode skips wherever it
// skips blanks; a caller that must read back exactly what it wrote asks for
// the legacy mode.
bool ParseXmlText(TiXmlDocument& document, std::vector<char>& text, TiXmlEncoding encoding,
    XmlWhiteSpace whiteSpace = XmlWhiteSpace::Condensed)
{
    char* const bytes = text.data();
    const void* zero = std::memchr(bytes, '\0', text.size() - 1);
    const size_t length =
        zero != nullptr ? static_cast<size_t>(static_cast<const char*>(zero) - bytes) : text.size() - 1;
    // Runs between carriage returns move down a whole run at a time: saves
    // are hundreds of kilobytes, and all of their lines end in CR LF.
    size_t out = 0;
    for (size_t in = 0; in < length;) {
        const void* carriageReturn = std::memchr(bytes + in, '\r', length - in);
        const size_t end = carriageReturn != nullptr
                               ? static_cast<size_t>(static_cast<const char*>(carriageReturn) - bytes)
                               : length;
        std::memmove(bytes + out, bytes + in, end - in);
        out += end - in;
        in = end;
        if (in < length) {
            bytes[out++] = '\n';
            ++in;
            if (in < length && bytes[in] == '\n')
                ++in;
        }
    }
    // Whatever followed the end (the rest after a zero byte, the bytes
    // freed by joined line ends) must not be reachable past the terminator.
    text.resize(out);
    text.resize(out + kTerminatorBytes, '\0');
    const char* start = text.data();
    // The mark belongs to the text read now, not to one the document held
    // before (TinyXML sets it, but never clears it).
    document.*DocumentBomFlag() = false;
    bool byteOrderMark = false;
    if (encoding == TIXML_ENCODING_UNKNOWN && !IsValidUtf8(std::string_view(text.data(), out)))
        encoding = TIXML_ENCODING_LEGACY;
    if (encoding == TIXML_ENCODING_LEGACY) {
        // Legacy mode does not know the mark; it is kept for the next save.
        byteOrderMark = out >= 3 && std::memcmp(start, "\xEF\xBB\xBF", 3) == 0;
        if (byteOrderMark)
            start += 3;
    }
    const std::string_view body(start, out - static_cast<size_t>(start - text.data()));
    if (XmlNestsDeeperThan(body, kMaxXmlDepth, encoding)) {
        DebugPrintf("Error: XML document %s nests elements deeper than %d levels\n", document.Value(), kMaxXmlDepth);
        document.SetError(TiXmlBase::TIXML_ERROR_PARSING_ELEMENT, nullptr, nullptr, TIXML_ENCODING_UNKNOWN);
        return false;
    }
    if (whiteSpace == XmlWhiteSpace::Kept) {
        const std::unique_lock lock(g_WhiteSpaceLock);
        TiXmlBase::SetCondenseWhiteSpace(false);
        document.Parse(start, nullptr, encoding);
        TiXmlBase::SetCondenseWhiteSpace(true);
    } else {
        const std::shared_lock lock(g_WhiteSpaceLock);
        document.Parse(start, nullptr, encoding);
    }
    if (byteOrderMark)
        document.*DocumentBomFlag() = true;
    return !document.Error();
}

// Where a print goes: into a buffer, or only counted. Every line feed becomes
// CR LF, the line ends saves have always been written with. A save prints
// tens of thousands of pieces, each copied straight into the buffer.
class PrintSink {
public:
    // Counts only.
    PrintSink() = default;
    // Prints into `buffer`, whose size serves as room and is not the print's.
    explicit PrintSink(std::string& buffer) : m_pBuffer(&buffer), m_pData(buffer.data()), m_Capacity(buffer.size()) {}

    void Append(std::string_view text)
    {
        for (size_t lineFeed = text.find('\n'); lineFeed != std::string_view::npos; lineFeed = text.find('\n')) {
            Put(text.data(), lineFeed);
            Put("\r\n");
            text.remove_prefix(lineFeed + 1);
        }
        Put(text.data(), text.size());
    }
    // TinyXML's own saver prints its strings with "%s": they end at a zero.
    void AppendCString(const char* text) { Append(std::string_view(text)); }

    // Bytes known to hold no line feed.
    void Put(const char* bytes, size_t size)
    {
        if (m_pBuffer != nullptr && size != 0) {
            if (size > m_Capacity - m_Size)
                Grow(size);
            std::memcpy(m_pData + m_Size, bytes, size);
        }
        m_Size += size;
    }
    void Put(const TIXML_STRING& bytes) { Put(bytes.data(), bytes.size()); }
    template <size_t N>
    void Put(const char (&literal)[N])
    {
        Put(literal, N - 1);
    }
    void Indent(int depth)
    {
        for (int i = 0; i < depth; ++i)
            Put("    ");
    }

    size_t Size() const { return m_Size; }
    std::string_view Printed() const { return std::string_view(m_pData, m_Size); }

private:
    void Grow(size_t size)
    {
        m_pBuffer->resize(std::max(m_Capacity * 2, m_Size + size + 4096));
        m_pData = m_pBuffer->data();
        m_Capacity = m_pBuffer->size();
    }

    std::string* m_pBuffer = nullptr;
    char* m_pData = nullptr;
    size_t m_Capacity = 0;
    size_t m_Size = 0;
};

// The bytes TinyXML's encoder rewrites: markup, quotes and control bytes
// (which include the line feed and the zero byte).
constexpr char kEncodedBytes[] = "&<>\"'\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0A\x0B\x0C\x0D\x0E\x0F"
                                 "\x10\x11\x12\x13\x14\x15\x16\x17\x18\x19\x1A\x1B\x1C\x1D\x1E\x1F";

// Whether TinyXML's encoder leaves the string as it is. Most names and
// values of a save do, and printing them straight saves a copy of each.
bool PrintsAsItIs(const TIXML_STRING& text)
{
    return std::strcspn(text.c_str(), kEncodedBytes) == text.size();
}

// XML 1.0 has no place for a control byte other than tab, line feed and
// carriage return, not even as a character reference (TinyXML's encoder
// writes one for every control byte, and reads it back). Values, texts and
// the raw pieces of a print lose those bytes; names, where even white space
// would end the name, lose every control byte. Whatever a document holds,
// the file is then well-formed as far as its characters go.
bool IsForbiddenInXml(unsigned char c)
{
    return c < 0x20 && c != '\t' && c != '\n' && c != '\r';
}

bool IsControlByte(unsigned char c)
{
    return c < 0x20;
}

// `text` without the bytes `drop` picks, in `kept`; or `text` itself when
// it holds none.
template <typename Drop>
const TIXML_STRING& Without(const TIXML_STRING& text, TIXML_STRING& kept, Drop drop)
{
    if (std::none_of(text.begin(), text.end(), [&](char c) { return drop(static_cast<unsigned char>(c)); }))
        return text;
    kept.clear();
    for (const char c : text)
        if (!drop(static_cast<unsigned char>(c)))
            kept += c;
    return kept;
}

// A parse ends a name at any control byte, so only names the program made
// lose any here.
void PutName(const TIXML_STRING& name, PrintSink& out)
{
    if (std::none_of(name.begin(), name.end(), [](char c) { return IsControlByte(static_cast<unsigned char>(c)); })) {
        out.Put(name);
        return;
    }
    TIXML_STRING kept;
    out.Append(Without(name, kept, IsControlByte));
}

// TinyXML's formatted print to a C file, to a sink: the same layout its own
// saver produces.
void PrintNode(const TiXmlNode& node, int depth, PrintSink& out);

void PrintAttribute(const TiXmlAttribute& attribute, int depth, PrintSink& out)
{
    if (PrintsAsItIs(attribute.NameTStr()) && PrintsAsItIs(attribute.ValueStr())) {
        out.Put(attribute.NameTStr());
        out.Put("=\"");
        out.Put(attribute.ValueStr());
        out.Put("\"");
        return;
    }
    TIXML_STRING name;
    TIXML_STRING value;
    const TIXML_STRING& keptName = Without(attribute.NameTStr(), name, IsControlByte);
    const TIXML_STRING& keptValue = Without(attribute.ValueStr(), value, IsForbiddenInXml);
    std::string printed;
    if (&keptName == &attribute.NameTStr() && &keptValue == &attribute.ValueStr())
        attribute.Print(nullptr, depth, &printed);
    else
        TiXmlAttribute(keptName, keptValue).Print(nullptr, depth, &printed);
    out.AppendCString(printed.c_str());
}

// A piece TinyXML prints without encoding it (a comment, a CDATA section,
// an unknown node, a declaration): as it is, without the bytes XML forbids.
// (TinyXML's own saver ends it at a zero byte, cutting off what closes it.)
void PutRaw(const TIXML_STRING& piece, PrintSink& out)
{
    TIXML_STRING kept;
    out.Append(Without(piece, kept, IsForbiddenInXml));
}

void PrintElement(const TiXmlElement& element, int depth, PrintSink& out)
{
    out.Indent(depth);
    out.Put("<");
    PutName(element.ValueTStr(), out);
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        out.Put(" ");
        PrintAttribute(*attribute, depth, out);
    }
    const TiXmlNode* first = element.FirstChild();
    if (!first) {
        out.Put(" />");
    } else if (first == element.LastChild() && first->ToText()) {
        out.Put(">");
        PrintNode(*first, depth + 1, out);
        out.Put("</");
        PutName(element.ValueTStr(), out);
        out.Put(">");
    } else {
        out.Put(">");
        for (const TiXmlNode* child = first; child; child = child->NextSibling()) {
            if (!child->ToText())
                out.Put("\r\n");
            PrintNode(*child, depth + 1, out);
        }
        out.Put("\r\n");
        out.Indent(depth);
        out.Put("</");
        PutName(element.ValueTStr(), out);
        out.Put(">");
    }
}

void PrintNode(const TiXmlNode& node, int depth, PrintSink& out)
{
    switch (node.Type()) {
    case TiXmlNode::TINYXML_ELEMENT:
        PrintElement(*node.ToElement(), depth, out);
        break;
    case TiXmlNode::TINYXML_TEXT:
        if (node.ToText()->CDATA()) {
            out.Put("\r\n");
            out.Indent(depth);
            out.Put("<![CDATA[");
            PutRaw(node.ValueTStr(), out);
            out.Put("]]>\r\n");
        } else if (PrintsAsItIs(node.ValueTStr())) {
            out.Put(node.ValueTStr());
        } else {
            TIXML_STRING kept;
            std::string encoded;
            TiXmlBase::EncodeString(Without(node.ValueTStr(), kept, IsForbiddenInXml), &encoded);
            out.AppendCString(encoded.c_str());
        }
        break;
    case TiXmlNode::TINYXML_COMMENT:
        out.Indent(depth);
        out.Put("<!--");
        PutRaw(node.ValueTStr(), out);
        out.Put("-->");
        break;
    case TiXmlNode::TINYXML_UNKNOWN:
        out.Indent(depth);
        out.Put("<");
        PutRaw(node.ValueTStr(), out);
        out.Put(">");
        break;
    case TiXmlNode::TINYXML_DECLARATION: {
        std::string printed;
        node.ToDeclaration()->Print(nullptr, depth, &printed);
        PutRaw(printed, out);
        break;
    }
    default:
        break;
    }
}

} // namespace

std::optional<std::string> XmlStoreName(std::string_view path)
{
    if (!IsFullPath(path))
        return std::string(path);
    std::string relative = GroupFileStore::RelativeName(path);
    if (IsFullPath(relative))
        return std::nullopt;
    return relative;
}

bool ParseXmlDocument(TiXmlDocument& document, std::string_view bytes, TiXmlEncoding encoding,
    XmlWhiteSpace whiteSpace)
{
    document.Clear();
    document.ClearError();
    if (bytes.empty()) {
        SetEmptyError(document);
        return false;
    }
    std::vector<char> text(bytes.size() + 1);
    std::copy(bytes.begin(), bytes.end(), text.begin());
    return ParseXmlText(document, text, encoding, whiteSpace);
}

namespace {

bool ReadStoreDocument(TiXmlDocument& document, GroupFileStore::Handle* handle, TiXmlEncoding encoding,
    XmlWhiteSpace whiteSpace)
{
    if (!handle) {
        SetOpenError(document);
        return false;
    }
    document.Clear();
    document.ClearError();
    const uint32_t length = GroupFileStore::Size(handle);
    GroupFileStore::Seek(handle, 0, 0);
    if (length == 0) {
        SetEmptyError(document);
        return false;
    }
    std::vector<char> text(static_cast<size_t>(length) + 1);
    if (GroupFileStore::Read(text.data(), handle, length) != length) {
        SetOpenError(document);
        return false;
    }
    return ParseXmlText(document, text, encoding, whiteSpace);
}

} // namespace

bool LoadXmlFromStore(TiXmlDocument& document, GroupFileStore::Handle* handle, TiXmlEncoding encoding)
{
    return ReadStoreDocument(document, handle, encoding, XmlWhiteSpace::Condensed);
}

bool LoadXmlDocument(TiXmlDocument& document, std::string_view fileName, TiXmlEncoding encoding,
    XmlWhiteSpace whiteSpace)
{
    document.SetValue(std::string(fileName));
    // TinyXML keeps the first error it is given, so an old one must not
    // stand in for this load's.
    document.ClearError();
    // A plain handle serves: the file is read whole in one call, so a memory
    // copy first (OpenPreloaded) would only copy it twice.
    std::optional<std::string> storeName = XmlStoreName(fileName);
    if (GroupFileStore::HandlePtr handle = storeName ? GroupFileStore::Open(*storeName) : nullptr)
        return ReadStoreDocument(document, handle.get(), encoding, whiteSpace);

    std::optional<std::string> path = DiskPath(fileName);
    std::unique_ptr<Platform::File> file = path ? Platform::File::Open(*path, Platform::OpenMode::Read) : nullptr;
    if (!file) {
        SetOpenError(document);
        return false;
    }
    document.Clear();
    const uint64_t length = file->Size();
    if (length == 0) {
        SetEmptyError(document);
        return false;
    }
    if (length > kLargestDocument) {
        SetOpenError(document);
        return false;
    }
    std::vector<char> text(static_cast<size_t>(length) + 1);
    if (file->ReadAt(0, text.data(), static_cast<size_t>(length)) != length) {
        SetOpenError(document);
        return false;
    }
    return ParseXmlText(document, text, encoding, whiteSpace);
}

bool LoadXmlDocument(TiXmlDocument& document, TiXmlEncoding encoding)
{
    const std::string fileName = document.ValueStr();
    return LoadXmlDocument(document, fileName, encoding);
}

namespace {

// The bytes of a document's save, in a buffer of the calling thread's that
// stays for its next print: a save is printed at every change of scene, and
// fresh memory for each would cost more than the print.
std::string_view PrintIntoThreadBuffer(const TiXmlDocument& document)
{
    thread_local std::string buffer;
    PrintSink out(buffer);
    if (document.*DocumentBomFlag())
        out.Put("\xEF\xBB\xBF");
    for (const TiXmlNode* node = document.FirstChild(); node; node = node->NextSibling()) {
        PrintNode(*node, 0, out);
        out.Put("\r\n");
    }
    return out.Printed();
}

} // namespace

std::string PrintXmlDocument(const TiXmlDocument& document)
{
    return std::string(PrintIntoThreadBuffer(document));
}

size_t PrintedXmlBytes(const TiXmlNode& node, int depth)
{
    PrintSink counter;
    PrintNode(node, depth, counter);
    return counter.Size();
}

size_t DropXmlForbiddenBytes(TiXmlNode& node)
{
    size_t dropped = 0;
    const auto keep = [&dropped](const TIXML_STRING& text, auto set) {
        TIXML_STRING kept;
        if (const TIXML_STRING& clean = Without(text, kept, IsForbiddenInXml); &clean != &text) {
            dropped += text.size() - clean.size();
            set(clean);
        }
    };
    if (TiXmlElement* element = node.ToElement()) {
        for (TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next())
            keep(attribute->ValueStr(), [attribute](const TIXML_STRING& value) { attribute->SetValue(value); });
    } else if (node.ToText() || node.ToComment()) {
        keep(node.ValueTStr(), [&node](const TIXML_STRING& value) { node.SetValue(value); });
    }
    for (TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
        dropped += DropXmlForbiddenBytes(*child);
    return dropped;
}

bool SaveXmlDocument(const TiXmlDocument& document, std::string_view fileName)
{
    return SaveXmlDocument(document, fileName, std::numeric_limits<size_t>::max());
}

bool SaveXmlDocument(const TiXmlDocument& document, std::string_view fileName, size_t maxBytes)
{
    std::optional<std::string> path = DiskPath(fileName);
    if (!path) {
        DebugPrintf("Error: XML document %.*s can not be saved: invalid name\n", static_cast<int>(fileName.size()),
            fileName.data());
        return false;
    }
    const std::string_view bytes = PrintIntoThreadBuffer(document);
    if (bytes.size() > maxBytes) {
        DebugPrintf("Error: XML document %s would take %zu bytes, more than %zu; not saved\n", path->c_str(),
            bytes.size(), maxBytes);
        return false;
    }
    if (!Platform::WriteFileAtomically(
            *path, std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()))) {
        DebugPrintf("Error: XML document %s can not be saved\n", path->c_str());
        return false;
    }
    // Later loads must see the new contents rather than an older copy the
    // store knows; a file it cannot register stays readable from disk.
    if (std::optional<std::string> storeName = XmlStoreName(fileName))
        GroupFileStore::RegisterFile(*storeName);
    return true;
}

bool SaveXmlDocument(const TiXmlDocument& document)
{
    return SaveXmlDocument(document, document.ValueStr());
}

} // namespace Glim

namespace Glim::GroupFileStore {

HandlePtr OpenPreloaded(std::string_view path)
{
    std::optional<std::string> storeName = XmlStoreName(path);
    if (!storeName)
        return nullptr;
    HandlePtr handle = Open(*storeName);
    LoadIntoMemory(handle.get());
    return handle;
}

} // namespace Glim::GroupFileStore
