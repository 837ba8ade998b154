#include "storage/XmlDocument.h"

#include "platform/files/FileSystem.h"
#include "storage/Common.h"
#include "storage/TextConversion.h"
#include "storage/XmlCharacters.h"

#include <algorithm>
#include <array>
#include <iterator>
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

void MakeWritten(TiXmlNode& node, XmlStrayBytes strays);

// `text` holds the file's bytes plus one spare byte. Line ends become LF in
// place and the text ends at the first zero byte, as TinyXML's own loader does.
//
// Asked for UTF-8, the text is read as the program's own files are (see
// XmlCharacters.h): a byte that is no part of well-formed UTF-8 is read in
// the code page before TinyXML reads the text in its UTF-8 mode (where such
// a byte would swallow the quote or '<' after it); the document then holds
// only what the print writes, references to characters XML cannot carry
// included. (Names that come out alike lose all but their first attribute;
// names alike in the text are refused by TinyXML, as XML refuses them.)
//
// Left open, the encoding is TinyXML's choice, but a text that is not
// well-formed UTF-8 (a data file in a code page) is read in the legacy mode,
// byte by byte, for the same reason. Well-formed UTF-8 reads the same bytes
// in either mode but for U+FEFF, U+FFFE and U+FFFF, which the UTF-8 mode
// skips wherever it skips blanks.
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
    if (encoding == TIXML_ENCODING_UTF8 && !IsValidUtf8(std::string_view(text.data(), out))) {
        const std::string source = hxMixedTextToUtf8(std::string_view(text.data(), out));
        out = source.size();
        text.assign(source.begin(), source.end());
        text.resize(out + kTerminatorBytes, '\0');
        start = text.data();
    }
    if (encoding == TIXML_ENCODING_LEGACY || encoding == TIXML_ENCODING_UTF8) {
        // Neither mode keeps the mark TinyXML finds only when it chooses the
        // mode itself; it is kept for the next save.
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
    if (encoding == TIXML_ENCODING_UTF8)
        MakeWritten(document, XmlStrayBytes::Replaced);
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

// Bytes a value or text prints as they are: printable ASCII other than the
// markup and quote characters the print writes as entities.
constexpr std::array<bool, 256> MakePlainBytes()
{
    std::array<bool, 256> plain{};
    for (int c = 0x20; c < 0x80; ++c)
        plain[static_cast<size_t>(c)] = true;
    for (const char c : {'&', '<', '>', '"', '\''})
        plain[static_cast<unsigned char>(c)] = false;
    return plain;
}
constexpr std::array<bool, 256> kPlainBytes = MakePlainBytes();

// Most names and values of a save print as they are, straight from the
// document, which saves a copy of each.
bool IsPlain(std::string_view text)
{
    return std::all_of(text.begin(), text.end(), [](char c) { return kPlainBytes[static_cast<unsigned char>(c)]; });
}

// The characters `text` is written with (see XmlCharacters.h), in `kept`;
// or `text` itself when nothing changes.
std::string_view WrittenText(std::string_view text, std::string& kept)
{
    if (IsXmlText(text))
        return text;
    kept.clear();
    AppendXmlText(text, XmlStrayBytes::CodePage, kept);
    return kept;
}

std::string_view WrittenName(std::string_view name, std::string& kept)
{
    if (IsXmlName(name))
        return name;
    kept.clear();
    AppendXmlName(name, XmlStrayBytes::CodePage, kept);
    return kept;
}

// A value or text as TinyXML's encoder writes it, markup and quotes as
// entities, tab and line ends as character references; but a '&' is always
// "&amp;": the library passes "&#x..." through as it stands, which turns text
// into a reference, or into no well-formed one.
void PutEscaped(std::string_view text, PrintSink& out)
{
    while (!text.empty()) {
        const auto special = std::find_if(
            text.begin(), text.end(), [](char c) { return !kPlainBytes[static_cast<unsigned char>(c)]; });
        const size_t run = static_cast<size_t>(special - text.begin());
        out.Put(text.data(), run);
        if (run == text.size())
            return;
        switch (text[run]) {
        case '&': out.Put("&amp;"); break;
        case '<': out.Put("&lt;"); break;
        case '>': out.Put("&gt;"); break;
        case '"': out.Put("&quot;"); break;
        case '\'': out.Put("&apos;"); break;
        case '\t': out.Put("&#x09;"); break;
        case '\n': out.Put("&#x0A;"); break;
        case '\r': out.Put("&#x0D;"); break;
        default: out.Put(&text[run], 1); break;   // a character above ASCII
        }
        text.remove_prefix(run + 1);
    }
}

void PutValue(const TIXML_STRING& value, PrintSink& out)
{
    if (IsPlain(value)) {
        out.Put(value);
        return;
    }
    std::string kept;
    PutEscaped(WrittenText(value, kept), out);
}

void PutName(const TIXML_STRING& name, PrintSink& out)
{
    std::string kept;
    const std::string_view written = WrittenName(name, kept);
    out.Put(written.data(), written.size());
}

// A piece TinyXML prints without encoding it (a comment, a CDATA section,
// an unknown node, a declaration): as it is, in the characters it is
// written with. (TinyXML's own saver ends it at a zero byte, cutting off
// what closes it.)
void PutRaw(const TIXML_STRING& piece, PrintSink& out)
{
    std::string kept;
    out.Append(WrittenText(piece, kept));
}

// An encoding a declaration may name for a UTF-8 file: none, or UTF-8.
bool IsUtf8Name(std::string_view encoding)
{
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    std::string name;
    std::transform(encoding.begin(), encoding.end(), std::back_inserter(name), lower);
    return name.empty() || name == "utf-8" || name == "utf8";
}

// TinyXML's formatted print to a C file, to a sink: the same layout its own
// saver produces.
void PrintNode(const TiXmlNode& node, int depth, PrintSink& out);

// An attribute is quoted with '"', or with '\'' when its value holds a '"'.
void PrintAttribute(const TiXmlAttribute& attribute, std::string_view name, PrintSink& out)
{
    out.Put(name.data(), name.size());
    const bool apostrophes = attribute.ValueStr().find('"') != std::string::npos;
    out.Put(apostrophes ? "='" : "=\"");
    PutValue(attribute.ValueStr(), out);
    out.Put(apostrophes ? "'" : "\"");
}

void PrintAttributes(const TiXmlElement& element, PrintSink& out)
{
    bool namesWritten = true;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next())
        namesWritten = namesWritten && IsXmlName(attribute->NameTStr());
    if (namesWritten) {
        // The library keeps one attribute of a name, so these differ.
        for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
            out.Put(" ");
            PrintAttribute(*attribute, attribute->NameTStr(), out);
        }
        return;
    }
    // Names that differ in the document may be written alike: the first
    // attribute of a written name is the one written.
    std::vector<std::string> written;
    for (const TiXmlAttribute* attribute = element.FirstAttribute(); attribute; attribute = attribute->Next()) {
        std::string name;
        AppendXmlName(attribute->NameTStr(), XmlStrayBytes::CodePage, name);
        if (std::find(written.begin(), written.end(), name) != written.end())
            continue;
        out.Put(" ");
        PrintAttribute(*attribute, name, out);
        written.push_back(std::move(name));
    }
}

void PrintElement(const TiXmlElement& element, int depth, PrintSink& out)
{
    out.Indent(depth);
    out.Put("<");
    PutName(element.ValueTStr(), out);
    PrintAttributes(element, out);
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
        } else {
            PutValue(node.ValueTStr(), out);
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
        // The file is UTF-8 whatever the document was read as: a declaration
        // naming another encoding names UTF-8.
        const TiXmlDeclaration& declaration = *node.ToDeclaration();
        std::string printed;
        if (IsUtf8Name(declaration.Encoding()))
            declaration.Print(nullptr, depth, &printed);
        else
            TiXmlDeclaration(declaration.Version(), "UTF-8", declaration.Standalone()).Print(nullptr, depth, &printed);
        PutRaw(printed, out);
        break;
    }
    default:
        break;
    }
}

// Makes the names, values and texts of `node` and below what the print
// writes, strays read as `strays` says; an attribute whose name comes out as
// an earlier one's goes.
void MakeWritten(TiXmlNode& node, XmlStrayBytes strays)
{
    if (TiXmlElement* element = node.ToElement()) {
        if (!IsXmlName(element->ValueTStr())) {
            std::string name;
            AppendXmlName(element->ValueTStr(), strays, name);
            element->SetValue(name);
        }
        bool renamed = false;
        for (TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
            if (!IsXmlText(attribute->ValueStr())) {
                std::string value;
                AppendXmlText(attribute->ValueStr(), strays, value);
                attribute->SetValue(value);
            }
            renamed = renamed || !IsXmlName(attribute->NameTStr());
        }
        if (renamed) {
            // Built again in order: the document's names are all different
            // before, so each goes by its name.
            std::vector<std::pair<std::string, std::string>> kept;
            for (const TiXmlAttribute* attribute = element->FirstAttribute(); attribute; attribute = attribute->Next()) {
                std::string name;
                AppendXmlName(attribute->NameTStr(), strays, name);
                const bool taken = std::any_of(kept.begin(), kept.end(), [&](const auto& k) { return k.first == name; });
                if (!taken)
                    kept.emplace_back(std::move(name), attribute->ValueStr());
            }
            while (const TiXmlAttribute* attribute = element->FirstAttribute()) {
                const std::string name = attribute->NameTStr();
                element->RemoveAttribute(name);
            }
            for (const auto& [name, value] : kept)
                element->SetAttribute(name, value);
        }
    } else if (node.ToText() || node.ToComment() || node.ToUnknown()) {
        if (!IsXmlText(node.ValueTStr())) {
            std::string value;
            AppendXmlText(node.ValueTStr(), strays, value);
            node.SetValue(value);
        }
    }
    for (TiXmlNode* child = node.FirstChild(); child; child = child->NextSibling())
        MakeWritten(*child, strays);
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
