#pragma once

// Loading and saving TinyXML documents through the group file store. The
// program never calls TinyXML's own LoadFile/SaveFile: they go to the C
// library's files and miss the packs.
//
// Names: a name that does not begin with '/' is a store name (relative to the
// store's base folder, '\' between folders, any letter case). A full path
// that begins with the base folder is reduced to its store name; any other
// full path (the save folder, say) has none and is read and written on disk.
//
// Threads: a document belongs to the thread that loads it; the store's rules
// for reads from several threads apply.

#include "storage/GroupFileStore.h"

#include <tinyxml.h>

#include <optional>
#include <string>
#include <string_view>

namespace Glim {

// Deepest nesting of elements a loaded document may have. TinyXML reads,
// copies and frees elements recursively, so a hostile file of nested tags
// would run the stack out; LoadXmlDocument and LoadXmlFromStore refuse a
// deeper document before TinyXML parses it (error TIXML_ERROR_PARSING_ELEMENT
// and a line in the debug trace). Real documents stay far below it.
constexpr int kMaxXmlDepth = 256;

// True when the text nests elements deeper than `limit` levels as TinyXML
// would read it with `encoding`. Never answers false for a text TinyXML would
// read deeper; may answer true for broken markup TinyXML would give up on,
// and for markup after a place where the reading depends on an encoding it
// cannot tell.
bool XmlNestsDeeperThan(std::string_view text, int limit, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// The store name of a path, or nullopt for a full path outside the base folder.
std::optional<std::string> XmlStoreName(std::string_view path);

// What a parse does with white space in element texts. Condensed (TinyXML's
// way, and every document's but the localisation workbook's): blanks at
// either end dropped, runs made one space. Kept: as written, so a cell such
// as "Punkte:  " keeps its blanks. Either way attribute values are whole and
// texts of white space alone between elements are dropped.
enum class XmlWhiteSpace { Condensed, Kept };

// Names the document after `fileName` and loads it: from the store when the
// store knows the name (packed or loose), else from disk. False with a
// TinyXML error on the document: the open error for a file that cannot be
// read, the empty-document error for a file of length 0, or a parse error.
// Asked for TIXML_ENCODING_UTF8, the file is read as the program's own
// files are (XmlCharacters.h): UTF-8 where it is UTF-8, other bytes in the
// interface language's code page, and the document holds only what the
// print writes, so that it is written back as it was read and the second
// rewrite gives the same bytes as the first. With the encoding left open
// (data files), a file that is not well-formed UTF-8 (texts in a code
// page) is read byte by byte in TinyXML's legacy mode whatever its
// declaration says, and the document holds those bytes. Read in either of
// those two modes, a leading UTF-8 byte-order mark is kept for the next save.
bool LoadXmlDocument(TiXmlDocument& document, std::string_view fileName,
    TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING, XmlWhiteSpace whiteSpace = XmlWhiteSpace::Condensed);
// The same under the document's own name (its value).
bool LoadXmlDocument(TiXmlDocument& document, TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// Parses bytes in memory as a loaded file is parsed (line ends, the first
// zero byte, the depth bound). False with a TinyXML error as for a file.
bool ParseXmlDocument(TiXmlDocument& document, std::string_view bytes,
    TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING, XmlWhiteSpace whiteSpace = XmlWhiteSpace::Condensed);

// Parses the whole file behind an open store handle, whatever its position.
// CR LF and lone CR become LF; the text ends at the first zero byte.
bool LoadXmlFromStore(TiXmlDocument& document, GroupFileStore::Handle* handle,
    TiXmlEncoding encoding = TIXML_DEFAULT_ENCODING);

// The bytes a save writes: TinyXML's formatted print, a UTF-8 byte-order mark
// first when the document was read with one, every line ending in CR LF.
// Whatever the document holds, the file is UTF-8 with only the characters
// XML carries (XmlCharacters.h), and a '&' is always written "&amp;" (the
// library passes what looks like a character reference through as it
// stands): no character of the file stands in the way of a strict XML
// reader.
std::string PrintXmlDocument(const TiXmlDocument& document);
// The bytes one node takes in what PrintXmlDocument writes when it lies at
// `depth` (0 for a child of the document), its line ends counted as CR LF;
// the line break before it is not counted.
size_t PrintedXmlBytes(const TiXmlNode& node, int depth);

// Writes the document whole or not at all (a temporary file beside the
// target, renamed over it), then announces a file below the base folder to
// the store so that later loads see it. False, with a line in the debug
// trace, when the file cannot be written; the target is then untouched.
[[nodiscard]] bool SaveXmlDocument(const TiXmlDocument& document, std::string_view fileName);
// The same, refusing (false, a trace line, the target untouched) a document
// that prints larger than `maxBytes`.
[[nodiscard]] bool SaveXmlDocument(const TiXmlDocument& document, std::string_view fileName, size_t maxBytes);
// The same under the document's own name (its value).
[[nodiscard]] bool SaveXmlDocument(const TiXmlDocument& document);

} // namespace Glim

namespace Glim::GroupFileStore {

// A handle on the file with its own memory copy of the whole file, or null
// when the path has no store name or the store does not know it.
HandlePtr OpenPreloaded(std::string_view path);

} // namespace Glim::GroupFileStore
