/*
 * Turns description text into commands and runs them one after another. RunCommands cuts the bytes
 * into command texts, ParseCommandLine tokenizes each one into a tree of elements, and the derived
 * class receives that tree in HandleCommand. Handlers then call ResolveList and the Get functions,
 * which replace define names by the values in m_DefineMap. Two bounds hold throughout: nesting
 * stops at kMaxListDepth, and copied elements are charged to a budget that a new load resets.
 * Failures travel upwards as false, in many cases with a text left in m_sError.
 */
#include "storage/DescParser.h"

#include <algorithm>

#include "storage/Common.h"
#include "storage/GroupFileStore.h"
#include "storage/StringUtil.h"

namespace Glim {

namespace {

const char kTooDeep[] = "List Nesting Too Deep";
const char kTooLarge[] = "List Too Large";

// Levels of lists in an element: 0 for a single value, 1 for a list of single
// values. Stops counting beyond `limit`, so the walk itself stays bounded.
int ListHeight(const DataElement& element, int limit)
{
    // A result above `limit` means "too deep"; the exact height is then unknown. With limit 2 and
    // three nested lists, the innermost call has limit 0 and returns 1, the next returns 2 and the
    // outermost 3.
    if (!element.m_bIsList)
        return 0;
    if (limit <= 0)
        return 1;
    int deepest = 0;
    for (const auto& child : static_cast<const ListDataElement&>(element).m_Elements) {
        deepest = std::max(deepest, ListHeight(*child, limit - 1));
        // A child was given limit - 1, so a result of `limit` already proves that this list is too
        // high, and its siblings need no visit.
        if (deepest >= limit)
            break;
    }
    return 1 + deepest;
}

// Elements in an element, itself included. Stops counting beyond `limit`.
size_t ElementCount(const DataElement& element, size_t limit)
{
    if (!element.m_bIsList)
        return 1;
    size_t count = 1;
    for (const auto& child : static_cast<const ListDataElement&>(element).m_Elements) {
        // This test also keeps limit - count from wrapping below zero. With limit 3, a list of
        // five single values stops at a count of 4, which is enough for the caller to see that it
        // does not fit.
        if (count > limit)
            break;
        count += ElementCount(*child, limit - count);
    }
    return count;
}

// The cast is unchecked: callers must have seen m_bIsList set. AsSingle needs the opposite.
const ListDataElement& AsList(const DataElement& element)
{
    return static_cast<const ListDataElement&>(element);
}

const SingleDataElement& AsSingle(const DataElement& element)
{
    return static_cast<const SingleDataElement&>(element);
}

std::string DereferenceError(const std::string& word)
{
    return "Unable to Dereference \"" + word + "\"";
}

} // namespace

std::unique_ptr<DataElement> SingleDataElement::Duplicate() const
{
    return std::make_unique<SingleDataElement>(*this);
}

// The elements are owned through unique_ptr, so copying goes through the virtual Duplicate, which
// calls this constructor again for nested lists. The recursion is as deep as the tree.
ListDataElement::ListDataElement(const ListDataElement& other)
    : DataElement(other)
{
    m_Elements.reserve(other.m_Elements.size());
    for (const auto& element : other.m_Elements)
        m_Elements.push_back(element->Duplicate());
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other)
{
    if (this != &other) {
        ListDataElement copy(other);
        // The old elements end up in `copy` and die at the end of this block, after `other` has
        // been read completely. Clearing m_Elements first would destroy an `other` that lies
        // inside this list.
        m_Elements.swap(copy.m_Elements);
    }
    return *this;
}

std::unique_ptr<DataElement> ListDataElement::Duplicate() const
{
    return std::make_unique<ListDataElement>(*this);
}

bool IsAtEndOfFile(GroupFileStore::Handle* file)
{
    // Null counts as the end, so a read loop built on this test does not run without a file.
    return file == nullptr || GroupFileStore::Tell(file) >= GroupFileStore::Size(file);
}

// Being virtual, it may be overridden, so most callers here write their own "return false" instead
// of passing on its result. An override that wants the line number must read it during the call,
// since RunCommands sets it back to 0 on leaving.
bool DescParser::Error(const std::string& text)
{
    m_sError = text;
    return false;
}

DataElement* DescParser::FindDefine(const std::string& name)
{
    // The lookup is upper-cased but the stored keys are not, so whoever adds an entry must store
    // its name in upper case or it will not be found.
    auto entry = m_DefineMap.find(StringToUpper(name));
    return entry == m_DefineMap.end() ? nullptr : entry->second.get();
}

bool DescParser::LoadFile(const std::string& fileName)
{
    // The error text and copy budget start afresh, while m_DefineMap is left alone, so defines
    // from an earlier load can be used in this one.
    m_iCurrentLineNum = 0;
    m_sError.clear();
    m_iCopiedElements = 0;

    GroupFileStore::HandlePtr file = GroupFileStore::Open(GroupFileStore::RelativeName(fileName));
    if (!file)
        return false;
    std::string bytes;
    char chunk[4096];
    while (!IsAtEndOfFile(file.get())) {
        const size_t count = GroupFileStore::Read(chunk, file.get(), sizeof chunk);
        // A read that delivers nothing ends the loop; otherwise a position that no longer advances
        // would keep it running forever.
        if (count == 0)
            break;
        bytes.append(chunk, count);
    }
    // The handle is released before the first command runs, because from here on the parser works
    // on `bytes` alone.
    file.reset();
    return RunCommands(bytes);
}

bool DescParser::LoadFromMemory(std::string_view bytes)
{
    m_iCurrentLineNum = 0;
    m_sError.clear();
    m_iCopiedElements = 0;
    return RunCommands(bytes);
}

bool DescParser::ChargeCopies(size_t count)
{
    // Written as a subtraction so that a huge `count` cannot overflow a sum. It cannot wrap, since
    // m_iCopiedElements never exceeds kMaxCopiedElements. A refused request takes nothing from the
    // budget.
    if (count > kMaxCopiedElements - m_iCopiedElements) {
        Error(kTooLarge);
        return false;
    }
    m_iCopiedElements += count;
    return true;
}

std::unique_ptr<DataElement> DescParser::CopyElement(const DataElement& element)
{
    // Counting is cut off just past the remaining room, so an oversized element is refused before
    // any of it is duplicated and without walking the whole tree.
    const size_t room = kMaxCopiedElements - m_iCopiedElements;
    if (!ChargeCopies(ElementCount(element, room)))
        return nullptr;
    return element.Duplicate();
}

bool DescParser::RunCommands(std::string_view bytes)
{
    // Outside loading there is no current command, also after a failure, so
    // a later load never starts with a stale text.
    struct CommandReset {
        DescParser& parser;
        ~CommandReset()
        {
            parser.m_sCurrentLine.clear();
            parser.m_iCurrentLineNum = 0;
        }
    } reset{*this};
    m_sCurrentLine.clear();

    size_t position = 0;
    int linesCounted = 0;
    // One character read too far and handed to the next command, or -1 for none.
    int pushedBack = -1;

    const auto append = [&](char c) {
        // The first character kept fixes the command's line number, so blank lines and comments
        // before a command do not count as its start.
        if (m_sCurrentLine.empty())
            m_iCurrentLineNum = linesCounted + 1;
        m_sCurrentLine += c;
    };

    while (position < bytes.size() || pushedBack >= 0) {
        // The scan state starts anew for each command. As this includes atLineStart, a '#' that
        // follows a ';' on the same line opens a comment.
        bool atLineStart = true;
        bool inSingleQuotes = false;
        bool inDoubleQuotes = false;
        bool escapePending = false;
        bool blankSeen = false;
        bool inComment = false;

        for (;;) {
            char c;
            if (pushedBack >= 0) {
                c = static_cast<char>(pushedBack);
                pushedBack = -1;
            } else if (position < bytes.size()) {
                c = bytes[position++];
            } else {
                break;
            }

            // Carriage returns are dropped everywhere, even inside quotes, so CR LF and LF files
            // give the same command text.
            if (c == '\r')
                continue;
            if (c == '\n')
                ++linesCounted;
            const bool blank = c == ' ' || c == '\t';

            // Blanks and empty lines at the start of a line are skipped, and blankSeen remembers
            // whether the line was indented. "Foo a", a comment line and an indented "b;" become
            // "Foo a", a line feed and "b".
            if (atLineStart) {
                if (blank) {
                    blankSeen = true;
                    continue;
                }
                if (c == '\n') {
                    blankSeen = false;
                    continue;
                }
                // An unindented line ends the command collected so far. Its first character
                // belongs to the next command and is pushed back; it is never a line feed, so no
                // line is counted twice.
                if ((m_iCmdSep & CMDSEP_NO_INDENT) && !blankSeen && !m_sCurrentLine.empty()) {
                    // Going through unsigned char keeps bytes from 0x80 up non-negative, so that
                    // none is mistaken for the -1 that means empty.
                    pushedBack = static_cast<unsigned char>(c);
                    break;
                }
                if (c == '#')
                    inComment = true;
                atLineStart = false;
            } else if (c == '\n') {
                blankSeen = false;
                atLineStart = true;
                if (inComment)
                    inComment = false;
                else
                    append(c);
                continue;
            }

            if (inComment)
                continue;

            const bool inQuotes = inSingleQuotes || inDoubleQuotes;
            // The backslash is held back until the next character shows what it escapes. An
            // escaped quote must not toggle the quote state, or a ';' later in the string would
            // end the command.
            if (c == '\\' && inQuotes) {
                // Escapes stay in the text for the tokenizer.
                if (escapePending) {
                    append('\\');
                    escapePending = false;
                    append('\\');
                } else {
                    escapePending = true;
                }
                continue;
            }
            if ((c == '\'' && !inDoubleQuotes) || (c == '"' && !inSingleQuotes)) {
                if (escapePending) {
                    append('\\');
                    escapePending = false;
                } else if (c == '\'') {
                    inSingleQuotes = !inSingleQuotes;
                } else {
                    inDoubleQuotes = !inDoubleQuotes;
                }
                append(c);
                continue;
            }
            // The ';' itself is not stored. Inside quotes it is ordinary text.
            if (c == ';' && (m_iCmdSep & CMDSEP_SEMICOLON) && !inQuotes)
                break;
            if (escapePending) {
                append('\\');
                escapePending = false;
            }
            append(c);
        }

        // Reached at the end of the input as well, so the last command needs no separator. Empty
        // commands, as in ";;", are passed over.
        if (!m_sCurrentLine.empty()) {
            if (!ParseCommandLine(m_sCurrentLine))
                return false;
            m_sCurrentLine.clear();
        }
    }
    return true;
}

bool DescParser::ParseCommandLine(const std::string& text)
{
    ListDataElement params;
    if (!Tokenize(text, params, false))
        return false;
    // Text made of separators alone, such as ", ,", gives no elements and counts as success.
    if (params.m_Elements.empty())
        return true;
    if (params.m_Elements.front()->m_bIsList) {
        Error("Missing Command");
        return false;
    }
    return HandleCommand(params);
}

bool DescParser::Tokenize(const std::string& text, ListDataElement& into, bool isSubList,
                          size_t* position)
{
    size_t start = 0;
    size_t& at = position ? *position : start;
    // The depth passed on counts the list being filled: 0 for the command itself, 1 when the
    // caller has already consumed a '('.
    return TokenizeList(text, into, isSubList, at, isSubList ? 1 : 0);
}

// Recursive descent over one shared `position`: a nested call moves it past its ')' and the caller
// carries on from there. `Define B (A, 'x y')` gives the words Define and B and a list of A and 'x
// y'. Quotes stay in the words, because ResolveListAt later uses them to tell literals from define
// names.
bool DescParser::TokenizeList(const std::string& text, ListDataElement& into, bool isSubList,
                              size_t& position, int depth)
{
    bool inSingleQuotes = false;
    bool inDoubleQuotes = false;
    bool escaped = false;
    // Borrowed pointer to the word being extended, null between words. The element lives on the
    // heap, so it stays valid when the vector grows.
    SingleDataElement* word = nullptr;

    const auto addToWord = [&](char c) {
        if (!word) {
            auto element = std::make_unique<SingleDataElement>();
            word = element.get();
            into.m_Elements.push_back(std::move(element));
        }
        word->m_sValue += c;
    };

    while (position < text.size()) {
        const char c = text[position++];
        // The backslash is dropped and the next character taken literally, so an escaped blank,
        // comma or parenthesis becomes part of a word.
        if (escaped) {
            addToWord(c);
            escaped = false;
            continue;
        }
        if (c == '\\') {
            escaped = true;
            continue;
        }
        if (c == '\'' && !inDoubleQuotes) {
            inSingleQuotes = !inSingleQuotes;
            addToWord(c);
            continue;
        }
        if (c == '"' && !inSingleQuotes) {
            inDoubleQuotes = !inDoubleQuotes;
            addToWord(c);
            continue;
        }
        if (inSingleQuotes || inDoubleQuotes) {
            addToWord(c);
            continue;
        }
        switch (c) {
        case ')':
            if (isSubList)
                return true;
            Error("Unexpected List End");
            return false;
        case '(': {
            // A list must be set apart from a word before it: "a(b)" fails while "a (b)" is
            // accepted. After a list no separator is needed, so "(a)b" gives a list and the word
            // b.
            if (word) {
                Error("Unexpected List Start");
                return false;
            }
            if (depth >= kMaxListDepth) {
                Error(kTooDeep);
                return false;
            }
            auto list = std::make_unique<ListDataElement>();
            // The nested list is attached after it has been read to its end; on failure it is
            // discarded, while `into` keeps the elements read before it.
            if (!TokenizeList(text, *list, true, position, depth + 1))
                return false;
            into.m_Elements.push_back(std::move(list));
            break;
        }
        case ' ':
        case '\t':
        case '\n':
        case ',':
            word = nullptr;
            break;
        default:
            addToWord(c);
            break;
        }
    }

    // The text ran out. An open quote is reported ahead of an open list, since it may have
    // swallowed the missing ')'.
    if (inSingleQuotes) {
        Error("Unterminated Single Quotes");
        return false;
    }
    if (inDoubleQuotes) {
        Error("Unterminated Double Quotes");
        return false;
    }
    if (isSubList) {
        Error("Unterminated List");
        return false;
    }
    return true;
}

bool DescParser::IsImmediate(std::string_view text)
{
    if (text.empty())
        return false;
    const char c = text.front();
    // Just the first character decides, so "-abc" counts as a literal too, and ResolveListAt will
    // not look up a define whose name starts with a digit or sign.
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '\'' || c == '"';
}

std::string DescParser::Unquote(std::string_view text)
{
    if (text.empty() || (text.front() != '\'' && text.front() != '"'))
        return std::string(text);
    const char quote = text.front();
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // Each quote of the opening kind is dropped unless the character before it is the same
        // quote. In 'it''s' the first quote of the middle pair goes and the second stays. The
        // other kind is untouched: "it's" gives it's.
        if (text[i] != quote || (i > 0 && text[i - 1] == quote))
            result += text[i];
    }
    return result;
}

bool DescParser::ResolveList(const ListDataElement& source, ListDataElement& target)
{
    // Built aside, so that `source` may be `target` or lie inside it.
    ListDataElement resolved;
    const bool ok = ResolveListAt(source, resolved, 0);
    // Done on failure too, so `target` loses its old contents and holds whatever was resolved
    // before the error.
    target.m_Elements = std::move(resolved.m_Elements);
    return ok;
}

// `depth` is the nesting level of `target`; nothing below it may reach past
// kMaxListDepth, whether from the source or from a define's value.
bool DescParser::ResolveListAt(const ListDataElement& source, ListDataElement& target, int depth)
{
    for (const auto& element : source.m_Elements) {
        if (element->m_bIsList) {
            if (depth >= kMaxListDepth) {
                Error(kTooDeep);
                return false;
            }
            // Each list or literal costs one unit of the budget; a define costs as many as its
            // value has elements.
            if (!ChargeCopies(1))
                return false;
            auto list = std::make_unique<ListDataElement>();
            ListDataElement* filled = list.get();
            target.m_Elements.push_back(std::move(list));
            if (!ResolveListAt(AsList(*element), *filled, depth + 1))
                return false;
            continue;
        }
        const std::string& value = AsSingle(*element).m_sValue;
        if (value.empty())
            continue;
        // Tested ahead of IsImmediate, which accepts quoted text as well but would lead to a copy
        // with its quotes still on.
        if (value.front() == '\'' || value.front() == '"') {
            if (!ChargeCopies(1))
                return false;
            target.m_Elements.push_back(std::make_unique<SingleDataElement>(Unquote(value)));
        } else if (IsImmediate(value)) {
            if (!ChargeCopies(1))
                return false;
            target.m_Elements.push_back(element->Duplicate());
        } else {
            const DataElement* define = FindDefine(value);
            if (!define) {
                Error(DereferenceError(value));
                return false;
            }
            // Levels still free below `target`. At depth 255 a define may be a flat list but not a
            // list of lists; at depth 256 just a single value fits.
            const int room = kMaxListDepth - depth;
            if (ListHeight(*define, room) > room) {
                Error(kTooDeep);
                return false;
            }
            // The value goes in as stored: define names or quotes inside it are not resolved here.
            std::unique_ptr<DataElement> copy = CopyElement(*define);
            if (!copy)
                return false;
            target.m_Elements.push_back(std::move(copy));
        }
    }
    return true;
}

std::string DescParser::ElementToString(const DataElement& element)
{
    if (!element.m_bIsList)
        return AsSingle(element).m_sValue;
    std::string text = "(";
    const auto& elements = AsList(element).m_Elements;
    for (size_t i = 0; i < elements.size(); ++i) {
        if (i > 0)
            text += ", ";
        // Words appear as they are held in the tree, without unquoting or define lookup.
        text += ElementToString(*elements[i]);
    }
    text += ')';
    return text;
}

bool DescParser::GetString(const DataElement& element, std::string& out)
{
    out.clear();
    if (element.m_bIsList)
        return false;
    const std::string& value = AsSingle(element).m_sValue;
    // A word that names no define is not an error here, unlike in ResolveList: it stands for
    // itself. With X defined as 'hi there', X gives hi there, and an undefined y gives y. A list,
    // given directly or through a define, fails without an error text.
    if (const DataElement* define = FindDefine(value)) {
        if (define->m_bIsList)
            return false;
        out = Unquote(AsSingle(*define).m_sValue);
        return true;
    }
    out = Unquote(value);
    return true;
}

bool DescParser::GetStringVector(const DataElement& element, std::vector<std::string>& out)
{
    out.clear();
    ListDataElement resolved;
    const ListDataElement* list = nullptr;
    if (element.m_bIsList) {
        if (!ResolveList(AsList(element), resolved))
            return false;
        list = &resolved;
    } else {
        const std::string& value = AsSingle(element).m_sValue;
        // A word outside a list must name a define holding a list. A lone 5 is not taken as a
        // vector of one element; unless a define has that name, it is reported as an error.
        const DataElement* define = FindDefine(value);
        if (!define) {
            Error(DereferenceError(value));
            return false;
        }
        if (!define->m_bIsList)
            return false;
        // Borrowed from the define table and read in place, so nothing is charged to the copy
        // budget.
        list = &AsList(*define);
    }
    for (const auto& item : list->m_Elements) {
        // The result is flat: one nested list makes the call fail with `out` empty and no error
        // text.
        if (item->m_bIsList) {
            out.clear();
            return false;
        }
        out.push_back(AsSingle(*item).m_sValue);
    }
    return true;
}

bool DescParser::GetList(const DataElement& element, ListDataElement& out)
{
    if (element.m_bIsList)
        return ResolveList(AsList(element), out);
    const DataElement* define = FindDefine(AsSingle(element).m_sValue);
    // Unlike GetStringVector, an unknown name sets no error text here.
    if (!define || !define->m_bIsList)
        return false;
    // Charged before the assignment below, which makes a deep copy; `out` then stays independent
    // of later changes to the define.
    if (!ChargeCopies(ElementCount(*define, kMaxCopiedElements - m_iCopiedElements)))
        return false;
    out = AsList(*define);
    return true;
}

bool DescParser::GetIntVector(const DataElement& element, std::vector<int>& out)
{
    out.clear();
    std::vector<std::string> strings;
    if (!GetStringVector(element, strings))
        return false;
    for (const std::string& text : strings) {
        int value = 0;
        if (!StringToInt(text, value))
            return false;
        out.push_back(value);
    }
    return true;
}

bool DescParser::GetDoubleVector(const DataElement& element, std::vector<double>& out)
{
    out.clear();
    // Same path as GetIntVector: GetStringVector resolves defines and strips quotes in a given
    // list, then each text is converted, and a failed conversion again leaves the earlier values
    // in `out`.
    std::vector<std::string> strings;
    if (!GetStringVector(element, strings))
        return false;
    for (const std::string& text : strings) {
        double value = 0;
        if (!StringToDouble(text, value))
            return false;
        out.push_back(value);
    }
    return true;
}

} // namespace Glim
