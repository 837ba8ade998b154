#pragma once

// Per-class property descriptions and the hashed name lookup built from them.
// Each widget class has one constant array of rows ended by a row whose name
// is null; a row's position is the property's index. Tables are built once
// and never change, so any thread may read them.

#include <array>
#include <string_view>
#include <utility>
#include <vector>

// Declared type of a property: what the editor is told and how an animation
// interpolates it.
enum hxPropertyType : int {
    hxPropertyType_String = 0,
    hxPropertyType_Integer = 1,
    hxPropertyType_Color = 2,
    hxPropertyType_Float = 3,
};

struct hxPropertyDesc {
    const char* name;  // compared byte for byte
    int type;          // hxPropertyType
};

class hxPropertyTable {
public:
    // `rows` must outlive the table (a static array).
    explicit hxPropertyTable(const hxPropertyDesc* rows);

    // The index of `name`, or -1. Null gives -1.
    int Find(const char* name) const;
    int Find(std::string_view name) const;

    int GetCount() const { return m_iCount; }
    const hxPropertyDesc* GetRows() const { return m_pRows; }

    // Bucket of a name: the bytes summed as signed 8-bit values, low 8 bits.
    static int BucketOf(std::string_view name);

private:
    const hxPropertyDesc* m_pRows;
    int m_iCount = 0;
    // A bucket holds a name or two, in row order; the rows' own strings
    // are the keys. Every property a layout sets is looked up here.
    std::array<std::vector<std::pair<std::string_view, int>>, 256> m_aBuckets;
};
