/*
 * Keeps a tree of keys and typed values in memory and mirrors it to one text file. Open parses
 * that file into a Store, and reads are answered from the Store under the mutex. A change is made
 * on a copy, the copy is written out, and only after a successful write does it replace the Store,
 * so a failed write leaves memory as it was. Lookups use the lower-cased full path and name, while
 * the spelling first written is kept beside them for the file. The dword and string forms sit on
 * ReadValue and WriteValue and leave the locking to them.
 */
#include "platform/system/Registry.h"

#include "platform/files/FileSystem.h"
#include "platform/files/Folders.h"

#include <cctype>
#include <cstring>
#include <map>

namespace Platform {

// The file, one line each:
//   VelmoraRegistry 1
//   key :<path>                       (a key, e.g. :HKEY_CURRENT_USER\SOFTWARE\Test3D)
//   value :<name> <type> :<hex bytes> (a value of the key above)
// Names are written after a ':' with '%', controls, blanks and bytes above
// 0x7E as %XX, so any bytes survive.
namespace {

constexpr std::string_view Magic = "VelmoraRegistry 1";
// 16u << 20 is 16777216 bytes; Open does not read a larger file and starts with an empty store.
constexpr size_t MaximumFileSize = 16u << 20;

// Gives the form used as map key, so lookups ignore case. The cast to unsigned char matters:
// tolower is undefined for the negative values that bytes above 0x7F have where char is signed.
std::string Lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return result;
}

// The key path with the root's name in front, '\' between names, no empty
// names; nullopt when the path is empty.
std::optional<std::string> FullPath(RegistryRoot root, std::string_view key)
{
    std::string result = root == RegistryRoot::CurrentUser ? "HKEY_CURRENT_USER" : "HKEY_LOCAL_MACHINE";
    std::string name;
    // Appends the collected name only if there is one, so leading, trailing and doubled separators
    // vanish: "/SOFTWARE//Test3D/" under CurrentUser becomes HKEY_CURRENT_USER\SOFTWARE\Test3D.
    auto flush = [&] {
        if (!name.empty()) {
            result += '\\';
            result += name;
            name.clear();
        }
    };
    for (char c : key) {
        if (c == '\\' || c == '/')
            flush();
        else
            name += c;
    }
    // The last name may have no separator after it to trigger the flush.
    flush();
    return result;
}

// "My Key" becomes ":My%20Key". The leading ':' keeps even an empty name a visible token on its
// line.
std::string Escape(std::string_view text)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string result = ":";
    for (unsigned char c : text) {
        // Blanks must go because Split cuts lines at them, line ends because Parse cuts the text
        // at them, and '%' because Unescape reads it as the start of a code.
        if (c <= 0x20 || c > 0x7E || c == '%') {
            result += '%';
            result += digits[c >> 4];
            result += digits[c & 15];
        } else {
            result += static_cast<char>(c);
        }
    }
    return result;
}

int HexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    return -1;
}

// Reverses Escape; nullopt when the ':' is missing or a '%' is not followed by two hex digits.
std::optional<std::string> Unescape(std::string_view token)
{
    if (token.empty() || token[0] != ':')
        return std::nullopt;
    std::string result;
    for (size_t i = 1; i < token.size(); ++i) {
        if (token[i] != '%') {
            result += token[i];
            continue;
        }
        // Both digits must lie inside the token: in ":%4" i is 1 and the size 3, so 3 >= 3 rejects
        // it, while ":%41" has size 4 and gives 'A'.
        if (i + 2 >= token.size())
            return std::nullopt;
        const int high = HexDigit(token[i + 1]);
        const int low = HexDigit(token[i + 2]);
        if (high < 0 || low < 0)
            return std::nullopt;
        result += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return result;
}

// The bytes 01 AB become ":01AB", and no bytes become ":".
std::string Hex(std::span<const uint8_t> bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string result = ":";
    for (uint8_t byte : bytes) {
        result += digits[byte >> 4];
        result += digits[byte & 15];
    }
    return result;
}

std::optional<std::vector<uint8_t>> Unhex(std::string_view token)
{
    // An even digit count keeps token[i + 1] below in range. A ':' alone is valid and gives an
    // empty result.
    if (token.empty() || token[0] != ':' || (token.size() - 1) % 2 != 0)
        return std::nullopt;
    std::vector<uint8_t> result;
    for (size_t i = 1; i < token.size(); i += 2) {
        const int high = HexDigit(token[i]);
        const int low = HexDigit(token[i + 1]);
        if (high < 0 || low < 0)
            return std::nullopt;
        result.push_back(static_cast<uint8_t>(high * 16 + low));
    }
    return result;
}

// Two blanks in a row give an empty part between them, so Parse rejects such a line by its part
// count or by the empty field. The parts are views into the line and live no longer than its text.
std::vector<std::string_view> Split(std::string_view line)
{
    std::vector<std::string_view> parts;
    size_t start = 0;
    // With <= a line that ends in a blank still yields its last, empty part, and an empty line
    // yields one empty part.
    while (start <= line.size()) {
        size_t end = line.find(' ', start);
        if (end == std::string_view::npos)
            end = line.size();
        parts.push_back(line.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

bool MakeFolders(const std::string& folder)
{
    if (folder.empty())
        return true;
    // Works from the top down: "/a/b" makes "/a", then "/a/b". The search starts at 1 to pass over
    // a leading '/', and at npos substr takes the whole path, which is the last round.
    for (size_t slash = folder.find('/', 1); ; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (!MakeFolder(part))
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

} // namespace

// The whole tree as one flat map, in which a parent and its child are related only by path prefix.
// It holds plain values and no pointers between entries, so a copy is independent of the original;
// the changing methods rely on this.
struct Registry::Store {
    struct Value {
        std::string name;
        RegistryValue value;
    };
    struct Key {
        std::string path;                    // as first written
        std::map<std::string, Value> values; // by lower-case name
    };
    std::map<std::string, Key> keys;         // by lower-case full path

    Key* Find(const std::string& path)
    {
        auto it = keys.find(Lower(path));
        return it == keys.end() ? nullptr : &it->second;
    }
    const Key* Find(const std::string& path) const
    {
        auto it = keys.find(Lower(path));
        return it == keys.end() ? nullptr : &it->second;
    }
    // Returns the key, creating it and its missing parents. try_emplace leaves an existing entry
    // alone, so its spelling and values survive.
    Key& Make(const std::string& path)
    {
        // Each parent exists as a key of its own, as in the registry.
        for (size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
            const std::string parent = path.substr(0, slash);
            keys.try_emplace(Lower(parent), Key { parent, {} });
        }
        return keys.try_emplace(Lower(path), Key { path, {} }).first->second;
    }

    // Value lines carry no key name, so they must directly follow the line of their key. Map order
    // makes equal stores give equal text.
    std::string Serialise() const
    {
        std::string text(Magic);
        text += '\n';
        for (const auto& [lower, key] : keys) {
            text += "key " + Escape(key.path) + "\n";
            for (const auto& [lowerName, value] : key.values) {
                text += "value " + Escape(value.name) + " " + std::to_string(value.value.type) + " " +
                    Hex(value.value.data) + "\n";
            }
        }
        return text;
    }

    // All or nothing: one malformed line rejects the whole text, so a partly read tree is never
    // returned.
    static std::optional<Store> Parse(std::string_view text)
    {
        Store store;
        // The key that value lines go to; while it is null a value line is rejected.
        Key* current = nullptr;
        bool first = true;
        while (!text.empty()) {
            size_t end = text.find('\n');
            if (end == std::string_view::npos)
                return std::nullopt;   // a file always ends with a line end
            std::string_view line = text.substr(0, end);
            text.remove_prefix(end + 1);
            if (first) {
                if (line != Magic)
                    return std::nullopt;
                first = false;
                continue;
            }
            std::vector<std::string_view> parts = Split(line);
            if (parts.size() == 2 && parts[0] == "key") {
                auto path = Unescape(parts[1]);
                if (!path || !(path->starts_with("HKEY_CURRENT_USER") || path->starts_with("HKEY_LOCAL_MACHINE")))
                    return std::nullopt;
                current = &store.Make(*path);
            } else if (parts.size() == 4 && parts[0] == "value" && current) {
                auto name = Unescape(parts[1]);
                auto data = Unhex(parts[3]);
                // Ten digits are enough for 4294967295, the largest type, and ten nines still fit
                // the 64-bit sum, so the range test below sees the true number.
                if (!name || !data || parts[2].empty() || parts[2].size() > 10)
                    return std::nullopt;
                uint64_t type = 0;
                for (char c : parts[2]) {
                    if (c < '0' || c > '9')
                        return std::nullopt;
                    type = type * 10 + static_cast<uint64_t>(c - '0');
                }
                if (type > UINT32_MAX)
                    return std::nullopt;
                // A name repeated under one key, in whatever case, replaces the earlier value.
                current->values[Lower(*name)] =
                    Value { *name, RegistryValue { static_cast<uint32_t>(type), std::move(*data) } };
            } else {
                return std::nullopt;
            }
        }
        // Still set only when the text was empty, which means the header line is absent.
        if (first)
            return std::nullopt;
        return store;
    }
};

Registry::Registry(std::string path) : m_path(std::move(path)), m_store(std::make_unique<Store>()) {}
Registry::~Registry() = default;

std::string Registry::DefaultPath() { return GetConfigHomeFolder() + "/Lanternfold/registry.txt"; }

// A missing, oversized, unreadable or malformed file is no error to the caller: the registry comes
// back with an empty store.
std::unique_ptr<Registry> Registry::Open(std::string path)
{
    std::unique_ptr<Registry> registry(new Registry(path.empty() ? DefaultPath() : std::move(path)));
    auto info = GetFileInfo(registry->m_path);
    if (info && !info->isFolder && info->size <= MaximumFileSize) {
        if (auto bytes = ReadWholeFile(registry->m_path)) {
            std::string_view text(reinterpret_cast<const char*>(bytes->data()), bytes->size());
            if (auto store = Store::Parse(text))
                *registry->m_store = std::move(*store);
        }
    }
    return registry;
}

// Takes the store as an argument because callers write their changed copy before adopting it. They
// hold the mutex.
bool Registry::Save(const Store& store) const
{
    const size_t slash = m_path.rfind('/');
    // A path without '/', or with its only one at the front, has no folder to make.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(m_path.substr(0, slash)))
        return false;
    const std::string text = store.Serialise();
    return WriteFileAtomically(m_path, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
}

bool Registry::KeyExists(RegistryRoot root, std::string_view key) const
{
    std::lock_guard lock(m_mutex);
    auto path = FullPath(root, key);
    return path && m_store->Find(*path) != nullptr;
}

bool Registry::CreateKey(RegistryRoot root, std::string_view key)
{
    std::lock_guard lock(m_mutex);
    auto path = FullPath(root, key);
    if (!path)
        return false;
    // An existing key counts as success and costs no file write.
    if (m_store->Find(*path))
        return true;
    Store changed = *m_store;
    changed.Make(*path);
    if (!Save(changed))
        return false;
    *m_store = std::move(changed);
    return true;
}

bool Registry::DeleteKey(RegistryRoot root, std::string_view key)
{
    std::lock_guard lock(m_mutex);
    auto path = FullPath(root, key);
    // A path without '\' is a root itself, which cannot be deleted.
    if (!path || path->find('\\') == std::string::npos || !m_store->Find(*path))
        return false;
    Store changed = *m_store;
    const std::string lower = Lower(*path);
    std::erase_if(changed.keys, [&lower](const auto& entry) {
        // The added '\' limits the match to real descendants: deleting Software\Test takes
        // Software\Test\Sub along but leaves Software\Test3D.
        return entry.first == lower || entry.first.starts_with(lower + "\\");
    });
    if (!Save(changed))
        return false;
    *m_store = std::move(changed);
    return true;
}

std::optional<RegistryValue> Registry::ReadValue(RegistryRoot root, std::string_view key, std::string_view name) const
{
    std::lock_guard lock(m_mutex);
    auto path = FullPath(root, key);
    if (!path)
        return std::nullopt;
    const Store::Key* found = m_store->Find(*path);
    if (!found)
        return std::nullopt;
    auto it = found->values.find(Lower(name));
    if (it == found->values.end())
        return std::nullopt;
    // Returned as a copy, so the result stays valid after the lock is released and the store
    // replaced.
    return it->second.value;
}

bool Registry::WriteValue(RegistryRoot root, std::string_view key, std::string_view name, uint32_t type,
                          std::span<const uint8_t> data)
{
    std::lock_guard lock(m_mutex);
    auto path = FullPath(root, key);
    if (!path)
        return false;
    Store changed = *m_store;
    // Writing to a missing key creates it, parents included.
    Store::Key& target = changed.Make(*path);
    const std::string lowerName = Lower(name);
    auto it = target.values.find(lowerName);
    // An overwritten value keeps its first spelling: writing "VOLUME" over "Volume" changes type
    // and data, but the file still says "Volume".
    const std::string storedName = it == target.values.end() ? std::string(name) : it->second.name;
    target.values[lowerName] =
        Store::Value { storedName, RegistryValue { type, std::vector<uint8_t>(data.begin(), data.end()) } };
    if (!Save(changed))
        return false;
    *m_store = std::move(changed);
    return true;
}

bool Registry::DeleteValue(RegistryRoot root, std::string_view key, std::string_view name)
{
    std::lock_guard lock(m_mutex);
    auto path = FullPath(root, key);
    if (!path)
        return false;
    Store::Key* found = m_store->Find(*path);
    if (!found || !found->values.contains(Lower(name)))
        return false;
    Store changed = *m_store;
    // Find cannot return null here: the copy has the same keys as the store just searched, and the
    // lock is still held. The key itself stays, even without values.
    changed.Find(*path)->values.erase(Lower(name));
    if (!Save(changed))
        return false;
    *m_store = std::move(changed);
    return true;
}

std::optional<uint32_t> Registry::ReadDword(RegistryRoot root, std::string_view key, std::string_view name) const
{
    auto value = ReadValue(root, key, name);
    // A value of another type or length is treated as absent, not converted.
    if (!value || value->type != REG_DWORD || value->data.size() != 4)
        return std::nullopt;
    // Lowest byte first: 2C 01 00 00 gives 44 + 256 = 300. Each byte is widened before its shift
    // so that a high top byte does not reach the sign bit of an int.
    return static_cast<uint32_t>(value->data[0]) | (static_cast<uint32_t>(value->data[1]) << 8) |
        (static_cast<uint32_t>(value->data[2]) << 16) | (static_cast<uint32_t>(value->data[3]) << 24);
}

bool Registry::WriteDword(RegistryRoot root, std::string_view key, std::string_view name, uint32_t value)
{
    // The same byte order whatever the machine's own, matching ReadDword.
    const uint8_t bytes[4] = { static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                               static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24) };
    return WriteValue(root, key, name, REG_DWORD, bytes);
}

std::optional<std::string> Registry::ReadString(RegistryRoot root, std::string_view key, std::string_view name) const
{
    auto value = ReadValue(root, key, name);
    if (!value || (value->type != REG_SZ && value->type != REG_EXPAND_SZ))
        return std::nullopt;
    std::string text(value->data.begin(), value->data.end());
    // Cuts at the first zero byte, which drops the terminator WriteString adds; data without one
    // is taken whole. Text of type REG_EXPAND_SZ is returned unexpanded.
    if (size_t zero = text.find('\0'); zero != std::string::npos)
        text.resize(zero);
    return text;
}

bool Registry::WriteString(RegistryRoot root, std::string_view key, std::string_view name, std::string_view value)
{
    std::vector<uint8_t> bytes(value.begin(), value.end());
    // The terminator is part of the stored data: "Hi" is kept as 48 69 00 and appears in the file
    // as ":486900".
    bytes.push_back(0);
    return WriteValue(root, key, name, REG_SZ, bytes);
}

} // namespace Platform
