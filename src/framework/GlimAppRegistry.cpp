// The framework's registry settings and the single-value operations beneath
// them. Values live below HKCU\SOFTWARE\<m_sRegistryKey> in the platform's
// registry store; with an empty key nothing is read, written, created or
// deleted. Main thread.
//
// Each operation opens the store afresh: other code (the 3-D test) keeps
// values in the same file, and a store held open would write back its stale
// copy of theirs.

#include "framework/GlimAppBase.h"

#include <cstring>

#include "framework/DemoFile.h"
#include "platform/system/Registry.h"

namespace Glim {

namespace {

using Platform::RegistryRoot;

struct ValuePath {
    std::string key;
    std::string name;
};

// "Test3D\RuntimeError" is the value "RuntimeError" in the sub-key "Test3D"
// of the application's key.
ValuePath SplitValuePath(const std::string& registryKey, const std::string& name)
{
    std::string key = ApplicationRegistryKey(registryKey);
    ValuePath path;
    size_t slash = name.rfind('\\');
    if (slash == std::string::npos) {
        path.key = key;
        path.name = name;
    } else {
        path.key = key + "\\" + name.substr(0, slash);
        path.name = name.substr(slash + 1);
    }
    return path;
}

void WriteDword(GlimAppBase& app, const char* name, int32_t value)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    (void)app.WriteRegistryValue(name, Platform::REG_DWORD, bytes, sizeof bytes);
}

// The value when it exists as a 4-byte REG_DWORD.
std::optional<int32_t> ReadDword(GlimAppBase& app, const char* name)
{
    uint8_t bytes[4] = {};
    uint32_t type = 0;
    uint32_t length = sizeof bytes;
    if (!app.ReadRegistryValue(name, &type, bytes, &length) || type != Platform::REG_DWORD || length != sizeof bytes)
        return std::nullopt;
    int32_t value = 0;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

}  // namespace

std::string ApplicationRegistryKey(const std::string& registryKey)
{
    std::string key = "SOFTWARE\\" + registryKey;
    if (key.back() == '\\' || key.back() == '/')
        key.pop_back();
    return key;
}

bool GlimAppBase::WriteRegistryValue(const std::string& name, uint32_t type, const uint8_t* data, uint32_t length)
{
    if (m_sRegistryKey.empty())
        return false;
    // Playback answers with the recorded result and touches nothing.
    if (m_bPlayingDemo) {
        if (m_bDemoClosed || !ReadDemoValueHeader())
            return true;
        if (!DemoBitsLeft(1)) {
            DemoFileInvalid();
            return false;
        }
        return m_DemoBuffer.ReadBits(1, false) != 0;
    }
    auto recordResult = [this](bool success) {
        if (m_bRecordingDemo) {
            WriteDemoCommand(kDemoRegistryWrite);
            m_DemoBuffer.WriteBits(success ? 1 : 0, 1);
        }
        return success;
    };
    ValuePath path = SplitValuePath(m_sRegistryKey, name);
    std::unique_ptr<Platform::Registry> registry = Platform::Registry::Open();
    if (!registry->KeyExists(RegistryRoot::CurrentUser, path.key) &&
        !registry->CreateKey(RegistryRoot::CurrentUser, path.key))
        return recordResult(false);
    // The value's own result is not looked at: the key is there, the write
    // counts as done.
    (void)registry->WriteValue(RegistryRoot::CurrentUser, path.key, path.name, type,
                               std::span<const uint8_t>(data, data ? length : 0));
    return recordResult(true);
}

bool GlimAppBase::ReadRegistryValue(const std::string& name, uint32_t* type, uint8_t* data, uint32_t* length)
{
    if (m_sRegistryKey.empty())
        return false;
    if (m_bPlayingDemo)
        return ReadRecordedRegistryValue(type, data, length);
    ValuePath path = SplitValuePath(m_sRegistryKey, name);
    std::unique_ptr<Platform::Registry> registry = Platform::Registry::Open();
    std::optional<Platform::RegistryValue> value =
        registry->ReadValue(RegistryRoot::CurrentUser, path.key, path.name);
    // A value larger than the buffer fails whole, as the system's query does.
    if (!value || value->data.size() > *length || (data == nullptr && !value->data.empty())) {
        if (m_bRecordingDemo) {
            WriteDemoCommand(kDemoRegistryRead);
            m_DemoBuffer.WriteBits(0, 1);
        }
        return false;
    }
    if (!value->data.empty())
        std::memcpy(data, value->data.data(), value->data.size());
    *type = value->type;
    *length = static_cast<uint32_t>(value->data.size());
    if (m_bRecordingDemo) {
        WriteDemoCommand(kDemoRegistryRead);
        m_DemoBuffer.WriteBits(1, 1);
        m_DemoBuffer.WriteInt32(static_cast<int32_t>(*type));
        m_DemoBuffer.WriteInt32(static_cast<int32_t>(*length));
        m_DemoBuffer.WriteBytes(data, *length);
    }
    return true;
}

bool GlimAppBase::ReadRecordedRegistryValue(uint32_t* type, uint8_t* data, uint32_t* length)
{
    if (m_bDemoClosed || !ReadDemoValueHeader())
        return false;
    if (!DemoBitsLeft(1)) {
        DemoFileInvalid();
        return false;
    }
    if (m_DemoBuffer.ReadBits(1, false) == 0)
        return false;
    if (!DemoBitsLeft(64)) {
        DemoFileInvalid();
        return false;
    }
    uint32_t recordedType = static_cast<uint32_t>(m_DemoBuffer.ReadInt32());
    uint32_t recordedLength = static_cast<uint32_t>(m_DemoBuffer.ReadInt32());
    // The recorded reply must fit both the stream and the caller's buffer.
    if (recordedLength > *length || (data == nullptr && recordedLength > 0) ||
        !DemoBitsLeft(8 * static_cast<int64_t>(recordedLength))) {
        DemoFileInvalid();
        return false;
    }
    m_DemoBuffer.ReadBytes(data, recordedLength);
    *type = recordedType;
    *length = recordedLength;
    return true;
}

void GlimAppBase::DeleteRegistryValue(const std::string& name)
{
    if (m_sRegistryKey.empty())
        return;
    ValuePath path = SplitValuePath(m_sRegistryKey, name);
    (void)Platform::Registry::Open()->DeleteValue(RegistryRoot::CurrentUser, path.key, path.name);
}

void GlimAppBase::WriteRegistrySettings()
{
    WriteDword(*this, "MusicVolume", static_cast<int32_t>(m_dMusicVolume * 100));
    WriteDword(*this, "SfxVolume", static_cast<int32_t>(m_dSfxVolume * 100));
    // Muted only by the user; a mute that comes with a lost focus is not kept.
    WriteDword(*this, "Muted", m_iMuteCount > m_iAutoMuteCount ? 1 : 0);
    WriteDword(*this, "PreferredX", m_iPreferredX);
    WriteDword(*this, "PreferredY", m_iPreferredY);
    WriteDword(*this, "InProgress", 0);
    WriteDword(*this, "WaitForVSync", m_bWaitForVSync ? 1 : 0);
}

void GlimAppBase::ReadRegistrySettings()
{
    m_bRegistryRead = true;
    m_sRegistryKey = GetLocalizedString("RegistryKey", m_sRegistryKey);
    if (m_sRegistryKey.empty())
        return;
    if (std::optional<int32_t> value = ReadDword(*this, "MusicVolume"))
        m_dMusicVolume = *value * 0.01;
    if (std::optional<int32_t> value = ReadDword(*this, "SfxVolume"))
        m_dSfxVolume = *value * 0.01;
    if (std::optional<int32_t> value = ReadDword(*this, "Muted"))
        m_iMuteCount = *value;
    if (std::optional<int32_t> value = ReadDword(*this, "PreferredX"))
        m_iPreferredX = *value;
    if (std::optional<int32_t> value = ReadDword(*this, "PreferredY"))
        m_iPreferredY = *value;
    if (std::optional<int32_t> value = ReadDword(*this, "WaitForVSync"))
        m_bWaitForVSync = *value != 0;
    // Read for the recording's sake; the marker says whether the last run
    // ended cleanly, which nothing here acts on.
    (void)ReadDword(*this, "InProgress");
    if (!m_bScreenSaverMode)
        WriteDword(*this, "InProgress", 1);
}

}  // namespace Glim
