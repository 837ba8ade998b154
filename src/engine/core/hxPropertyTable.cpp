/*
 * Builds a 256-bucket name index over a static row array and looks names up in it; keys are views
 * of the rows' own strings.
 */
#include "engine/core/hxPropertyTable.h"

#include <algorithm>

hxPropertyTable::hxPropertyTable(const hxPropertyDesc* rows)
    : m_pRows(rows)
{
    for (int index = 0; rows[index].name != nullptr; ++index) {
        const std::string_view name(rows[index].name);
        auto& bucket = m_aBuckets[BucketOf(name)];
        // A name given twice keeps its first row.
        if (std::find_if(bucket.begin(), bucket.end(), [&](const auto& entry) { return entry.first == name; }) ==
            bucket.end())
            bucket.emplace_back(name, index);
        // Duplicates are counted too, so the count matches the row positions.
        m_iCount = index + 1;
    }
}

int hxPropertyTable::BucketOf(std::string_view name)
{
    int sum = 0;
    for (char c : name)
        sum += static_cast<signed char>(c);
    // The mask also turns a negative sum into a valid bucket: -1 becomes 255, and "ab" gives 97 +
    // 98 = 195.
    return sum & 255;
}

int hxPropertyTable::Find(const char* name) const
{
    if (name == nullptr)
        return -1;
    return Find(std::string_view(name));
}

int hxPropertyTable::Find(std::string_view name) const
{
    for (const auto& [key, index] : m_aBuckets[BucketOf(name)])
        if (key == name)
            return index;
    return -1;
}
