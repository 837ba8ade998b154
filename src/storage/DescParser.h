#pragma once

// Reader of the description language: commands of words, quoted strings,
// numbers and parenthesised lists, each ended by ';', with '#' comment lines.
// The parser turns each command into a tree of data elements and hands it to
// the derived class, which gives the commands their meaning. It also keeps
// the table of defines (named values that later words may refer to) and
// offers conversions of elements into strings and number lists.
//
// Threads: one parser belongs to one thread.

#include <cstddef>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Glim::GroupFileStore {
struct Handle;
}

namespace Glim {

class DataElement {
public:
    DataElement() = default;
    virtual ~DataElement() = default;
    virtual std::unique_ptr<DataElement> Duplicate() const = 0;

    bool m_bIsList = false;

protected:
    DataElement(const DataElement&) = default;
    DataElement& operator=(const DataElement&) = default;
};

class SingleDataElement final : public DataElement {
public:
    SingleDataElement() = default;
    explicit SingleDataElement(std::string value) : m_sValue(std::move(value)) {}
    SingleDataElement(const SingleDataElement&) = default;
    SingleDataElement& operator=(const SingleDataElement&) = default;

    std::unique_ptr<DataElement> Duplicate() const override;

    std::string m_sValue;
};

class ListDataElement final : public DataElement {
public:
    ListDataElement() { m_bIsList = true; }
    // Deep copies: every element is duplicated, in order.
    ListDataElement(const ListDataElement& other);
    // Safe when `other` lies inside this list: the copy is made first.
    ListDataElement& operator=(const ListDataElement& other);
    ListDataElement(ListDataElement&& other) noexcept = default;
    ListDataElement& operator=(ListDataElement&& other) noexcept = default;

    std::unique_ptr<DataElement> Duplicate() const override;

    std::vector<std::unique_ptr<DataElement>> m_Elements;
};

// True when the store file is null or its read position has reached its end.
bool IsAtEndOfFile(GroupFileStore::Handle* file);

class DescParser {
public:
    // Bits of the command flags.
    static constexpr int CMDSEP_SEMICOLON = 1;   // ';' outside quotes ends a command
    static constexpr int CMDSEP_NO_INDENT = 2;   // an unindented line starts a command
    // Deepest list nesting a command may hold; deeper input is an error, so
    // that neither reading nor walking the trees recurses without bound.
    static constexpr int kMaxListDepth = 256;
    // Elements one load may copy out of defines and lists (ResolveList,
    // GetList, CopyElement). Copies are what let a few bytes of input grow
    // without bound ("Define B (A A)" doubles A), so they draw on a budget
    // that each LoadFile or LoadFromMemory renews.
    static constexpr size_t kMaxCopiedElements = size_t{1} << 18;

    DescParser() = default;
    virtual ~DescParser() = default;
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;

    // Records the text of the last error; always false. A derived class may
    // override it to report the error as well.
    virtual bool Error(const std::string& text);
    // The define of that name (case ignored), or null. Borrowed.
    virtual DataElement* FindDefine(const std::string& name);
    // Handles one command; its first element is the command word. False
    // stops reading the file.
    virtual bool HandleCommand(ListDataElement& params) = 0;

    // Reads the file through the group file store and runs every command in
    // it. False when the store cannot open it (no error text) or when a
    // command fails; the commands before it have taken effect. The define
    // table is kept between calls.
    bool LoadFile(const std::string& fileName);
    // The same on file contents already in memory.
    bool LoadFromMemory(std::string_view bytes);

    // Tokenizes one command and passes it to HandleCommand. An empty command
    // succeeds without a call.
    bool ParseCommandLine(const std::string& text);
    // Splits `text` from *position (0 when null) into elements appended to
    // `into`. With isSubList, a ')' ends the list and *position is left
    // behind it.
    bool Tokenize(const std::string& text, ListDataElement& into, bool isSubList,
                  size_t* position = nullptr);

    // True when the text starts like a literal: a digit, '-', '+' or a quote.
    static bool IsImmediate(std::string_view text);
    // Without the enclosing quotes; inside, a run of k quote characters of
    // the opening kind becomes k - 1 ('it''s' gives it's).
    static std::string Unquote(std::string_view text);
    // Copies `source` into `target` with quotes removed and define names
    // replaced by copies of their values; an unknown name is an error.
    bool ResolveList(const ListDataElement& source, ListDataElement& target);
    // A value as it stands; a list as "(a, b, (c))".
    static std::string ElementToString(const DataElement& element);

    bool GetString(const DataElement& element, std::string& out);
    bool GetStringVector(const DataElement& element, std::vector<std::string>& out);
    bool GetList(const DataElement& element, ListDataElement& out);
    bool GetIntVector(const DataElement& element, std::vector<int>& out);
    bool GetDoubleVector(const DataElement& element, std::vector<double>& out);

    const std::string& GetError() const { return m_sError; }
    int GetCurrentLineNum() const { return m_iCurrentLineNum; }
    const std::string& GetCurrentLine() const { return m_sCurrentLine; }

protected:
    int m_iCmdSep = CMDSEP_SEMICOLON;
    std::string m_sError;
    int m_iCurrentLineNum = 0;   // line (from 1) of the command being run; 0 outside loading
    std::string m_sCurrentLine;  // text of the command being run
    // Upper-case name -> value. The derived class adds and replaces entries.
    std::map<std::string, std::unique_ptr<DataElement>> m_DefineMap;

    // A copy of `element` drawn on the copy budget; null, after Error, when
    // the budget cannot pay for it. A derived class copies define values
    // with it.
    std::unique_ptr<DataElement> CopyElement(const DataElement& element);

private:
    // Takes `count` elements from the copy budget; Error and false when it
    // does not hold that many.
    bool ChargeCopies(size_t count);

    bool RunCommands(std::string_view bytes);
    bool TokenizeList(const std::string& text, ListDataElement& into, bool isSubList,
                      size_t& position, int depth);
    bool ResolveListAt(const ListDataElement& source, ListDataElement& target, int depth);

    size_t m_iCopiedElements = 0;   // since the last load began
};

} // namespace Glim
