#include "storage/IniStore.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/files/FileSystem.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"
#include "storage/StringUtil.h"
#include "storage/TextConversion.h"

namespace Glim {

namespace {

bool IsCSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Leading white space, an optional sign, then digits up to the first other
// character; 0 without digits. Saturates like strtol on a 32-bit long.
int LenientInt(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    int64_t magnitude = 0;
    const int64_t limit = negative ? -int64_t{std::numeric_limits<int>::min()}
                                   : int64_t{std::numeric_limits<int>::max()};
    for (; i < text.size() && IsDigit(text[i]); ++i) {
        magnitude = magnitude * 10 + (text[i] - '0');
        if (magnitude > limit) {
            magnitude = limit;   // keeps eating digits, saturated
        }
    }
    return static_cast<int>(negative ? -magnitude : magnitude);
}

// Decimal exponent of the leading digit of a number text that from_chars
// found out of range: positive means too large, otherwise too small.
int64_t DecimalMagnitude(std::string_view number)
{
    int64_t integerDigits = 0;   // integer digits from the first non-zero one
    int64_t leadingFractionZeros = 0;
    bool foundNonZero = false;
    bool afterPoint = false;
    size_t i = 0;
    for (; i < number.size(); ++i) {
        const char c = number[i];
        if (c == '.' && !afterPoint) {
            afterPoint = true;
            continue;
        }
        if (!IsDigit(c))
            break;
        if (c != '0')
            foundNonZero = true;
        if (!afterPoint && foundNonZero)
            ++integerDigits;
        else if (afterPoint && !foundNonZero)
            ++leadingFractionZeros;
    }
    if (!foundNonZero)
        return std::numeric_limits<int32_t>::min();
    const int64_t magnitude = integerDigits > 0 ? integerDigits - 1 : -(leadingFractionZeros + 1);
    int64_t exponent = 0;
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        bool negative = false;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
            negative = number[i] == '-';
            ++i;
        }
        for (; i < number.size() && IsDigit(number[i]); ++i)
            exponent = std::min<int64_t>(exponent * 10 + (number[i] - '0'), int64_t{1} << 40);
        if (negative)
            exponent = -exponent;
    }
    return magnitude + exponent;
}

// Leading white space, an optional sign, then the longest decimal number
// (with fraction and exponent, or "inf"/"nan"); 0 when nothing converts.
double LenientDouble(std::string_view text)
{
    size_t i = 0;
    while (i < text.size() && IsCSpace(text[i]))
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) {
        negative = text[i] == '-';
        ++i;
    }
    // from_chars takes a '-' of its own; a second sign is not a number.
    if (i >= text.size() || text[i] == '-' || text[i] == '+')
        return 0.0;
    const char* begin = text.data() + i;
    const char* end = text.data() + text.size();
    double value = 0.0;
    const auto [stop, error] = std::from_chars(begin, end, value, std::chars_format::general);
    if (error == std::errc::result_out_of_range) {
        const std::string_view number(begin, static_cast<size_t>(stop - begin));
        value = DecimalMagnitude(number) > 0 ? std::numeric_limits<double>::infinity() : 0.0;
    } else if (error != std::errc()) {
        return 0.0;
    }
    return negative ? -value : value;
}

float ToSingle(double value)
{
    // Out-of-range narrowing is undefined; saturate to infinity as the FPU does.
    if (std::isfinite(value) && std::fabs(value) > std::numeric_limits<float>::max())
        return value < 0 ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
    return static_cast<float>(value);
}

// "%f" without the C locale.
std::string FormatFixed6(double value)
{
    char buffer[400];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof(buffer), value, std::chars_format::fixed, 6);
    if (error != std::errc())
        return "0.000000";
    return std::string(buffer, end);
}

// Text-mode output: every line feed goes to disk as CR LF.
void AppendTextMode(std::string& out, std::string_view text)
{
    size_t lineFeed;
    while ((lineFeed = text.find('\n')) != std::string_view::npos) {
        out.append(text.substr(0, lineFeed));
        out.append("\r\n");
        text.remove_prefix(lineFeed + 1);
    }
    out.append(text);
}

// The name of a section line: after blanks and tabs a '[', before them a
// ']', something between. "[]" names nothing and is no section line.
std::optional<std::string_view> SectionName(std::string_view line)
{
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos)
        return std::nullopt;
    const size_t last = line.find_last_not_of(" \t");
    if (line[first] != '[' || line[last] != ']' || last <= first + 1)
        return std::nullopt;
    return line.substr(first + 1, last - first - 1);
}

bool SameFile(const Platform::FileInfo& a, const Platform::FileInfo& b)
{
    return a.identity == b.identity && a.size == b.size && a.lastWrite == b.lastWrite && a.isLink == b.isLink &&
        a.isFolder == b.isFolder;
}

bool HasLineBreak(std::string_view text)
{
    return text.find_first_of("\r\n") != std::string_view::npos;
}

// Why a value set under these names would not read back as set, or null.
// The file is plain lines, so a line break would forge lines of its own.
const char* Unwritable(const std::string& section, const std::string& key, const std::string& value)
{
    if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value))
        return "a line break in the section, key or value";
    if (section.empty())
        return "an empty section name";
    if (key.find('=') != std::string::npos)
        return "a '=' in the key";
    std::string normalized = key;
    NormalizeBlanks(normalized);
    if (normalized != key)
        return "blanks a read would change around or inside the key";
    if (SectionName(key + "=" + value))
        return "a key line that reads as a section line";
    return nullptr;
}

enum class IniRead { Missing, Unreadable, Refused, Read };

struct IniBytes {
    IniRead result = IniRead::Missing;
    std::vector<uint8_t> bytes;
};

// The file's bytes, its size checked against `maxBytes` before anything is
// read. Through the store when it has the name below its base folder, else
// from disk; only a regular file counts (Platform::File::Open).
IniBytes ReadIniBytes(const std::string& fileName, uint64_t maxBytes)
{
    IniBytes read;
    if (GroupFileStore::IsInitialised()) {
        const std::string relative = GroupFileStore::RelativeName(fileName);
        if (relative != fileName) {
            if (GroupFileStore::HandlePtr handle = GroupFileStore::Open(relative)) {
                const uint32_t size = GroupFileStore::Size(handle.get());
                if (size > maxBytes) {
                    read.result = IniRead::Refused;
                    return read;
                }
                read.bytes.resize(size);
                read.bytes.resize(GroupFileStore::Read(read.bytes.data(), handle.get(), size));
                read.result = IniRead::Read;
                return read;
            }
        }
    }
    const std::unique_ptr<Platform::File> file = Platform::File::Open(fileName, Platform::OpenMode::Read);
    if (!file) {
        // A pipe, device or folder in its place holds nothing a write could
        // lose; a file the system will not open may hold a player's all.
        const std::optional<Platform::FileInfo> info = Platform::GetFileInfo(fileName);
        if (!Platform::LastOpenMissedTheFile() && !(info && (info->isSpecial || info->isFolder)))
            read.result = IniRead::Unreadable;
        return read;
    }
    const uint64_t size = file->Size();
    if (size > maxBytes) {
        read.result = IniRead::Refused;
        return read;
    }
    read.bytes.resize(static_cast<size_t>(size));
    read.bytes.resize(file->ReadAt(0, read.bytes.data(), read.bytes.size()));
    read.result = IniRead::Read;
    return read;
}

bool IsBlankLine(std::string_view line)
{
    return line.find_first_not_of(" \t") == std::string_view::npos;
}

} // namespace

IniFile::IniFile(std::string fileName) : IniFile(std::move(fileName), hxGetLanguage(), kMaxSettingsBytes)
{
}

IniFile::IniFile(std::string fileName, int language)
    : IniFile(std::move(fileName), language, std::numeric_limits<uint64_t>::max())
{
}

IniFile::IniFile(std::string fileName, int language, uint64_t maxBytes) : m_sFileName(std::move(fileName))
{
    const IniBytes read = ReadIniBytes(m_sFileName, maxBytes);
    if (read.result == IniRead::Unreadable) {
        NoticePrintf("IniFile: \"%s\" cannot be read (%s); it will not be written over\n",
            ShownPath(m_sFileName).c_str(), Platform::LastOpenFailure().c_str());
        m_bUnreadable = true;
    } else if (read.result == IniRead::Refused) {
        NoticePrintf("IniFile: \"%s\" is larger than %llu bytes; not read\n", ShownPath(m_sFileName).c_str(),
            static_cast<unsigned long long>(maxBytes));
        m_bDamaged = true;
    } else if (read.result == IniRead::Read) {
        Parse(read.bytes, language);
    }
    m_bOriginalToKeep = m_bDamaged;
}

IniFile::IniFile(std::string fileName, std::span<const uint8_t> bytes)
    : IniFile(std::move(fileName), bytes, hxGetLanguage())
{
}

IniFile::IniFile(std::string fileName, std::span<const uint8_t> bytes, int language)
    : m_sFileName(std::move(fileName))
{
    Parse(bytes, language);
}

void IniFile::Parse(std::span<const uint8_t> bytes, int language)
{
    m_bWide = bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE;
    Section* current = nullptr;

    if (!m_bWide) {
        if (!bytes.empty() && bytes.back() != '\n')
            m_bDamaged = true;   // cut short
        std::string line;
        size_t start = 0;
        while (start < bytes.size()) {
            size_t end = start;
            while (end < bytes.size() && bytes[end] != '\n')
                ++end;
            size_t length = end - start;
            if (end < bytes.size() && length > 0 && bytes[end - 1] == '\r')
                --length;
            line.assign(reinterpret_cast<const char*>(bytes.data() + start), length);
            ParseLine(line, current);
            start = end + 1;
        }
        return;
    }

    // UTF-16LE after the mark; an odd last byte is not a code unit.
    const bool wideLanguage = hxIsWideLanguage(language);
    const size_t units = (bytes.size() - 2) / 2;
    if (bytes.size() % 2 != 0 ||
        (units > 0 && (bytes[2 + (units - 1) * 2] != '\n' || bytes[3 + (units - 1) * 2] != 0)))
        m_bDamaged = true;   // cut short
    std::u16string wideLine;
    std::string line;
    size_t unit = 0;
    while (unit < units) {
        wideLine.clear();
        bool endedByLineFeed = false;
        for (; unit < units; ++unit) {
            const size_t at = 2 + unit * 2;
            const char16_t c = static_cast<char16_t>(bytes[at] | (bytes[at + 1] << 8));
            if (c == u'\n') {
                endedByLineFeed = true;
                ++unit;
                break;
            }
            wideLine.push_back(c);
        }
        if (endedByLineFeed && !wideLine.empty() && wideLine.back() == u'\r')
            wideLine.pop_back();
        line = wideLanguage ? hxWideToUtf8(wideLine) : hxWideToCodePage(wideLine, language);
        ParseLine(line, current);
    }
}

void IniFile::ParseLine(const std::string& line, Section*& current)
{
    if (std::optional<std::string_view> name = SectionName(line)) {
        current = &m_Sections[std::string(*name)];
        return;
    }
    const size_t equals = line.find('=');
    if (equals == std::string::npos || current == nullptr) {
        // Ignored, and gone with the next rewrite.
        if (!IsBlankLine(line))
            m_bDamaged = true;
        return;
    }
    std::string key = line.substr(0, equals);
    if (!m_bWide) {
        NormalizeBlanks(key);
    } else {
        // Written back as 8-bit text, the key reads with its blanks cleaned.
        std::string cleaned = key;
        NormalizeBlanks(cleaned);
        if (cleaned != key)
            m_bDamaged = true;
    }
    // The later of two values of one key wins; the earlier is lost.
    if (!current->insert_or_assign(std::move(key), line.substr(equals + 1)).second)
        m_bDamaged = true;
}

std::string IniFile::GetString(std::string section, std::string key, std::string defaultValue) const
{
    const auto foundSection = m_Sections.find(section);
    if (foundSection == m_Sections.end())
        return defaultValue;
    const auto foundKey = foundSection->second.find(key);
    if (foundKey == foundSection->second.end())
        return defaultValue;
    return foundKey->second;
}

int IniFile::GetInt(std::string section, std::string key, int defaultValue) const
{
    return LenientInt(GetString(std::move(section), std::move(key), std::to_string(defaultValue)));
}

float IniFile::GetFloat(std::string section, std::string key, float defaultValue) const
{
    return ToSingle(LenientDouble(GetString(std::move(section), std::move(key), FormatFixed6(defaultValue))));
}

bool IniFile::SetString(std::string section, std::string key, std::string value)
{
    if (const char* reason = Unwritable(section, key, value)) {
        DebugPrintf("IniFile: \"%s\": [%s] %s not set: %s\n", m_sFileName.c_str(), section.c_str(), key.c_str(),
            reason);
        return false;
    }
    m_Sections[std::move(section)][std::move(key)] = std::move(value);
    return Save();
}

bool IniFile::SetStrings(const std::string& section, std::span<const std::pair<std::string, std::string>> values)
{
    bool allSet = true;
    for (const auto& [key, value] : values) {
        if (const char* reason = Unwritable(section, key, value)) {
            DebugPrintf("IniFile: \"%s\": [%s] %s not set: %s\n", m_sFileName.c_str(), section.c_str(), key.c_str(),
                reason);
            allSet = false;
            continue;
        }
        m_Sections[section][key] = value;
    }
    return Save() && allSet;
}

std::string IniFile::Serialize() const
{
    size_t estimate = 0;
    for (const auto& [name, keys] : m_Sections) {
        estimate += name.size() + 6;
        for (const auto& [key, value] : keys)
            estimate += key.size() + value.size() + 3;
    }
    std::string out;
    out.reserve(estimate);
    for (const auto& [name, keys] : m_Sections) {
        AppendTextMode(out, "[");
        AppendTextMode(out, name);
        AppendTextMode(out, "]\n");
        for (const auto& [key, value] : keys) {
            AppendTextMode(out, key);
            AppendTextMode(out, "=");
            AppendTextMode(out, value);
            AppendTextMode(out, "\n");
        }
        AppendTextMode(out, "\n");
    }
    return out;
}

bool IniFile::Save() const
{
    std::string bytes = Serialize();
    // A save that changes nothing (a profile save rewrites keys whose values
    // stand) costs no flush, only a read. The file's identity alone is not
    // proof: a rename may hand an old inode back within one tick of the clock.
    if (m_Written && m_Written->bytes == bytes) {
        const std::optional<Platform::FileInfo> now = Platform::GetFileInfo(m_sFileName);
        if (now && SameFile(*now, m_Written->file)) {
            const std::optional<std::vector<uint8_t>> held = Platform::ReadWholeFile(m_sFileName);
            if (held && std::equal(held->begin(), held->end(), bytes.begin(), bytes.end()))
                return true;
        }
    }
    m_Written.reset();
    if (m_bUnreadable) {
        NoticePrintf("IniFile: \"%s\" could not be read; not written over\n", ShownPath(m_sFileName).c_str());
        return false;
    }
    if (m_bOriginalToKeep && !KeepDamagedOriginal()) {
        NoticePrintf("IniFile: \"%s\" is damaged and could not be kept aside; not written\n",
            ShownPath(m_sFileName).c_str());
        return false;
    }
    const std::span<const uint8_t> view(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    if (!Platform::WriteFileAtomically(m_sFileName, view)) {
        NoticePrintf("IniFile: cannot write \"%s\"; the change is kept in memory only\n",
            ShownPath(m_sFileName).c_str());
        return false;
    }
    if (const std::optional<Platform::FileInfo> file = Platform::GetFileInfo(m_sFileName);
        file && !file->isLink && !file->isFolder && file->size == bytes.size())
        m_Written = Written{std::move(bytes), *file};
    // A store entry for this file would still carry the old size (and could
    // hold the replaced file open), so a reload after Forget would read a cut
    // or stale copy; refresh it. A file the store does not know is read from
    // disk anyway.
    if (GroupFileStore::IsInitialised()) {
        const std::string relative = GroupFileStore::RelativeName(m_sFileName);
        if (relative != m_sFileName && GroupFileStore::FindEntry(relative) >= 0)
            (void)GroupFileStore::RegisterFile(relative);
    }
    return true;
}

bool IniFile::KeepDamagedOriginal() const
{
    // A file gone meanwhile, or a pipe or device now in its place, holds
    // nothing to keep.
    const std::optional<Platform::FileInfo> info = Platform::GetFileInfo(m_sFileName);
    if (info && !info->isFolder && !info->isSpecial) {
        const std::string aside = m_sFileName + ".bad";
        if (!Platform::KeepCopy(m_sFileName, aside))
            return false;
        NoticePrintf("IniFile: \"%s\" was damaged; the original is kept as \"%s\"\n", ShownPath(m_sFileName).c_str(),
            ShownPath(aside).c_str());
    }
    m_bOriginalToKeep = false;
    return true;
}

namespace {

std::mutex g_storeLock;

std::map<std::string, std::unique_ptr<IniFile>>& Files()
{
    static std::map<std::string, std::unique_ptr<IniFile>> files;
    return files;
}

// Caller holds g_storeLock.
IniFile& FindOrLoad(std::string fileName)
{
    auto& files = Files();
    auto found = files.find(fileName);
    if (found == files.end()) {
        auto file = std::make_unique<IniFile>(fileName);
        found = files.emplace(std::move(fileName), std::move(file)).first;
    }
    return *found->second;
}

} // namespace

std::string IniStore::GetString(std::string section, std::string key, std::string defaultValue,
                                std::string fileName)
{
    std::lock_guard lock(g_storeLock);
    return FindOrLoad(std::move(fileName)).GetString(std::move(section), std::move(key), std::move(defaultValue));
}

int IniStore::GetInt(std::string section, std::string key, int defaultValue, std::string fileName)
{
    std::lock_guard lock(g_storeLock);
    return FindOrLoad(std::move(fileName)).GetInt(std::move(section), std::move(key), defaultValue);
}

float IniStore::GetFloat(std::string section, std::string key, float defaultValue, std::string fileName)
{
    std::lock_guard lock(g_storeLock);
    return FindOrLoad(std::move(fileName)).GetFloat(std::move(section), std::move(key), defaultValue);
}

bool IniStore::SetString(std::string section, std::string key, std::string value, std::string fileName)
{
    std::lock_guard lock(g_storeLock);
    return FindOrLoad(std::move(fileName)).SetString(std::move(section), std::move(key), std::move(value));
}

bool IniStore::SetStrings(const std::string& section, std::span<const std::pair<std::string, std::string>> values,
    std::string fileName)
{
    std::lock_guard lock(g_storeLock);
    return FindOrLoad(std::move(fileName)).SetStrings(section, values);
}

void IniStore::Forget(std::string fileName)
{
    std::lock_guard lock(g_storeLock);
    Files().erase(fileName);
}

} // namespace Glim
