#include "engine/core/hxPropertyTable.h"

hxPropertyTable::hxPropertyTable(const hxPropertyDesc* rows)
    : m_pRows(rows)
{
    for (int index = 0; rows[index].name != nullptr; ++index) {
        std::string_view name(rows[index].name);
        m_aBuckets[BucketOf(name)].emplace(name, index);
        m_iCount = index + 1;
    }
}

int hxPropertyTable::BucketOf(std::string_view name)
{
    int sum = 0;
    for (char c : name)
        sum += static_cast<signed char>(c);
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
    const auto& bucket = m_aBuckets[BucketOf(name)];
    auto it = bucket.find(name);
    return it == bucket.end() ? -1 : it->second;
}
