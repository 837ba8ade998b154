// GameApp's save document and the profile keys it owns. A save file is
// outside input: it is refused before parsing when it is larger than
// kMaxSaveBytes, and TinyXML never sees a document nested deeper than the
// storage layer's bound. Main thread.

#include <tinyxml.h>

#include <cstdio>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/hxHelpers.h"
#include "engine/hxLayoutManager.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/PlayerName.h"
#include "game/SaveFolder.h"
#include "gameplay/HiddenObjectGame.h"
#include "platform/FileSystem.h"
#include "platform/Trace.h"
#include "storage/IniStore.h"
#include "storage/XmlDocument.h"

namespace {

constexpr int kSaveVersion = 18;
constexpr uint64_t kMaxSaveBytes = 16u * 1024u * 1024u;

// A float as the standard stream prints it: six significant digits, no
// trailing zeros (40.0 is "40").
std::string StreamFloat(float value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
    return text;
}

// The file's bytes, or nothing when it is missing, unreadable or too large.
std::optional<std::string> ReadSaveFile(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    const std::optional<Platform::FileInfo> info = Platform::GetFileInfo(path);
    if (!info || info->isFolder)
        return std::nullopt;
    if (info->size > kMaxSaveBytes) {
        Platform::WriteDebugOutput("GameApp: save \"" + path + "\" is larger than 16 MB; not read\n");
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> bytes = Platform::ReadWholeFile(path);
    if (!bytes || bytes->size() > kMaxSaveBytes)
        return std::nullopt;
    return std::string(bytes->begin(), bytes->end());
}

bool ParseSave(TiXmlDocument& document, const std::optional<std::string>& bytes)
{
    if (!bytes) {
        document.Clear();
        return false;
    }
    return Glim::ParseXmlDocument(document, *bytes);
}

} // namespace

void GameApp::ResetSaveDocument()
{
    m_SaveDocument.Clear();
    m_SaveDocument.LinkEndChild(new TiXmlDeclaration("1.0", "", ""));
    m_SaveDocument.LinkEndChild(new TiXmlElement("GameApp"));
    m_Cursor.ResetKind();
    m_Inventory.ClearItems();
    m_HintManager.Reset();
}

bool GameApp::Save(const char* path)
{
    TiXmlElement* root = GetSaveRoot();
    if (root == nullptr) {
        ResetSaveDocument();
        root = GetSaveRoot();
    }
    bool written = true;

    // The profile keys this object owns, in one rewrite of the profile.
    const std::string profile = GetProfilePath();
    if (!profile.empty()) {
        const std::pair<std::string, std::string> keys[] = {
            {"Difficulty", std::to_string(GetDifficultyOptions())},
            {"HintTime", StreamFloat(GetHintRechargeTime())},
            {"SkipTime", StreamFloat(GetSkipRechargeTime())},
            {"Data1", std::to_string(m_iAchievementFlags)},
            {"m_iAchievementHOThreeInRow", std::to_string(m_iAchievementHOThreeInRow)},
            {"m_iAchievementHONoHint", std::to_string(m_iAchievementHONoHint)},
            {"m_iAchievementMGThreeInRow", std::to_string(m_iAchievementMGThreeInRow)},
            {"m_iAchievementMGNoSkip", std::to_string(m_iAchievementMGNoSkip)},
            {"m_iCollectibleFlags0", std::to_string(m_iCollectibleFlags0)},
            {"m_iCollectibleFlags1", std::to_string(m_iCollectibleFlags1)},
            {"m_iCollectibleSetFlags0", std::to_string(m_iCollectibleSetFlags0)},
            {"m_iCollectibleSetFlags1", std::to_string(m_iCollectibleSetFlags1)},
            {"m_iCharacterFlags", std::to_string(m_iCharacterFlags)},
            {"m_iMorphingFlags", std::to_string(m_iMorphingFlags)},
        };
        if (!Glim::IniStore::SetStrings("Game", keys, profile)) {
            Platform::WriteDebugOutput("GameApp: the profile \"" + profile + "\" was not written\n");
            written = false;
        }
    }

    root->SetAttribute("version", kSaveVersion);
    root->SetAttribute("state", m_iState);
    root->SetAttribute("stateStr", std::string(GetStateName(m_iState)));
    root->SetAttribute("m_iCurrentGuidePage", m_iCurrentGuidePage);
    root->SetAttribute("m_iProgressID", 0);
    root->SetAttribute("m_bSSPresent", m_bSSPresent ? "1" : "0");
    for (int step = 0; step < kTutorialStepCount; ++step)
        root->SetAttribute("Tutorial" + std::to_string(step), m_abTutorialDone[static_cast<size_t>(step)] ? "1" : "0");
    root->SetAttribute("m_bTutorialStarted", m_bTutorialStarted ? "1" : "0");

    if (m_pCurrentScreen != nullptr)
        m_pCurrentScreen->PrepareSave();
    m_Cursor.Save();
    m_Inventory.Save();
    m_HintManager.Save();
    m_TutorialWindow.Save(root);

    hxXmlRemoveChild(root, "taskObjectsFoundList");
    auto* tasks = new TiXmlElement("taskObjectsFoundList");
    root->LinkEndChild(tasks);
    for (const std::string& name : m_TaskObjectsFound) {
        auto* task = new TiXmlElement("task");
        task->SetAttribute("name", name);
        tasks->LinkEndChild(task);
    }

    if (path == nullptr || *path == '\0' || !Glim::SaveXmlDocument(m_SaveDocument, path)) {
        Platform::WriteDebugOutput(std::string("GameApp: the save \"") + (path != nullptr ? path : "") +
                                   "\" was not written\n");
        written = false;
    }
    return written;
}

bool GameApp::Load(const char* path)
{
    const std::string file = path != nullptr ? path : "";
    return LoadFromText(ReadSaveFile(file));
}

bool GameApp::LoadFromText(const std::optional<std::string>& bytes)
{
    const bool parsed = ParseSave(m_SaveDocument, bytes);

    // The counters live in the profile and are read whatever the save holds.
    const std::string profile = GetProfilePath();
    auto readInt = [&profile](const char* key) {
        return profile.empty() ? 0 : Glim::IniStore::GetInt("Game", key, 0, profile);
    };
    m_iDifficultyOptions = readInt("Difficulty");
    m_iAchievementFlags = readInt("Data1");
    m_iAchievementHOThreeInRow = readInt("m_iAchievementHOThreeInRow");
    m_iAchievementHONoHint = readInt("m_iAchievementHONoHint");
    m_iAchievementMGThreeInRow = readInt("m_iAchievementMGThreeInRow");
    m_iAchievementMGNoSkip = readInt("m_iAchievementMGNoSkip");
    m_iCollectibleFlags0 = readInt("m_iCollectibleFlags0");
    m_iCollectibleFlags1 = readInt("m_iCollectibleFlags1");
    m_iCollectibleSetFlags0 = readInt("m_iCollectibleSetFlags0");
    m_iCollectibleSetFlags1 = readInt("m_iCollectibleSetFlags1");
    m_iCharacterFlags = readInt("m_iCharacterFlags");
    m_iMorphingFlags = readInt("m_iMorphingFlags");

    TiXmlElement* root = parsed ? m_SaveDocument.FirstChildElement("GameApp") : nullptr;
    int version = 0;
    int state = 0;
    // Every save this program writes is in a scene; any other state would
    // enter the menu, a trailer or the exit straight from a save.
    const bool usable = root != nullptr && hxXmlGetInt(root, "version", &version) != nullptr &&
                        version == kSaveVersion && hxXmlGetInt(root, "state", &state) != nullptr &&
                        IsSceneState(state);
    if (!usable) {
        ResetSaveDocument();
        return false;
    }

    if (root->Attribute("m_iCurrentGuidePage") != nullptr)
        (void)hxXmlGetInt(root, "m_iCurrentGuidePage", &m_iCurrentGuidePage);
    if (root->Attribute("m_iProgressID") != nullptr)
        (void)hxXmlGetInt(root, "m_iProgressID", &m_iProgressID);
    (void)hxXmlGetBool(root, "m_bSSPresent", &m_bSSPresent);
    for (int step = 0; step < kTutorialStepCount; ++step) {
        bool done = false;
        (void)hxXmlGetBool(root, ("Tutorial" + std::to_string(step)).c_str(), &done);
        m_abTutorialDone[static_cast<size_t>(step)] = done;
        m_abTutorialDismissed[static_cast<size_t>(step)] = false;
    }
    (void)hxXmlGetBool(root, "m_bTutorialStarted", &m_bTutorialStarted);

    m_TaskObjectsFound.clear();
    if (const TiXmlElement* tasks = root->FirstChildElement("taskObjectsFoundList")) {
        for (const TiXmlElement* task = tasks->FirstChildElement("task"); task != nullptr;
             task = task->NextSiblingElement("task")) {
            if (const char* name = task->Attribute("name"))
                m_TaskObjectsFound.emplace_back(name);
        }
    }

    for (std::unique_ptr<TGameScreen>& screen : m_apScreens) {
        if (screen == nullptr)
            continue;
        if (THiddenObjectGame* scene = screen->GetHiddenObjectGame())
            scene->LoadSceneState(true);
    }
    m_TutorialWindow.Load(root);
    SetState(state, true);
    m_Inventory.Load();
    m_Cursor.Load();
    m_HintManager.Load();
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->PreloadAll();
    m_iPendingTutorialStep = -1;
    m_iCurrentTutorialStep = -1;
    return true;
}

void GameApp::ReadProgressId(int& out)
{
    out = 0;
    std::string name;
    if (m_pMenu)
        m_pMenu->GetPlayerName(name);
    const std::string path = Game::PlayerFilePath(Game::GetSaveFolder(), name, "_se.xml");
    TiXmlDocument document;
    if (!ParseSave(document, ReadSaveFile(path)))
        return;
    if (const TiXmlElement* root = document.FirstChildElement("GameApp")) {
        if (root->Attribute("m_iProgressID") != nullptr)
            (void)hxXmlGetInt(root, "m_iProgressID", &out);
    }
}

void GameApp::ClearSaveFile()
{
    std::string path;
    if (m_pMenu)
        m_pMenu->GetLogin().GetSavePath(path);
    if (!path.empty() && !Platform::WriteFileAtomically(path, {}))
        Platform::WriteDebugOutput("GameApp: the save \"" + path + "\" could not be emptied\n");
    ResetSaveDocument();
}
