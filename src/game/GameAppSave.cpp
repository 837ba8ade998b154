// GameApp's save document and the profile keys it owns. A save file is
// outside input: it is refused before parsing when it is larger than
// kMaxSaveBytes, and TinyXML never sees a document nested deeper than the
// storage layer's bound. A loaded document keeps only what the game can
// hold, so that whatever it writes back stays within kMaxSaveBytes and reads
// again. Main thread.

#include <tinyxml.h>

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <iterator>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/hxHelpers.h"
#include "engine/layout/hxLayoutManager.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/Options.h"
#include "game/PlayerName.h"
#include "game/SaveFolder.h"
#include "gameplay/HiddenObjectGame.h"
#include "platform/files/FileSystem.h"
#include "platform/system/Trace.h"
#include "storage/IniStore.h"
#include "storage/XmlDocument.h"

namespace {

constexpr int kSaveVersion = 18;
constexpr uint64_t kMaxSaveBytes = 16u * 1024u * 1024u;

// What a save holds: one element of each name under the root, at most
// kMaxSaveElements of them (the last ones: the game appends what it writes,
// and its own elements, one a scene and the rebuilt ones, are far fewer),
// each printed in at most kMaxSaveElementBytes unless every save rebuilds it
// from lists the load bounds (kRebuiltElements): found tasks up to
// kMaxFoundTasks, each name up to kMaxTaskNameBytes. A load keeps no more,
// a save writes no more, and every scene keeps its element within
// kMaxSaveElementBytes; so what the game writes fits the read bound and
// loads back whole.
constexpr size_t kMaxSaveElements = 96;
constexpr size_t kMaxSaveElementBytes = 128 * 1024;
constexpr size_t kMaxFoundTasks = 256;
constexpr size_t kMaxTaskNameBytes = 128;
constexpr const char* kRebuiltElements[] = {"Cursor", "Inventory", "HintManager", "TutorialWindow",
                                            "taskObjectsFoundList"};
static_assert(kSceneCount + std::size(kRebuiltElements) <= kMaxSaveElements);
// The root's own attributes, the rebuilt elements (a name printed escaped
// takes up to six bytes a byte) and the line breaks between children.
constexpr uint64_t kSaveOverheadBytes = 1024u * 1024u;
static_assert(kMaxSaveElements * (kMaxSaveElementBytes + 2) + kSaveOverheadBytes <= kMaxSaveBytes);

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
        Platform::WriteNotice("GameApp: save \"" + path + "\" is larger than 16 MB; not read\n");
        return std::nullopt;
    }
    std::optional<std::vector<uint8_t>> bytes = Platform::ReadWholeFile(path);
    if (!bytes || bytes->size() > kMaxSaveBytes)
        return std::nullopt;
    return std::string(reinterpret_cast<const char*>(bytes->data()), bytes->size());
}

// A save is read as the program's own XML files are: UTF-8 where it is
// UTF-8, other bytes in the interface language's code page, and it holds
// only what a save writes, so that what it held reads back the same.
// Byte-order marks before it are not the game's and are not written back.
bool ParseSave(TiXmlDocument& document, const std::optional<std::string>& bytes)
{
    if (!bytes) {
        document.Clear();
        return false;
    }
    std::string_view text = *bytes;
    while (text.starts_with("\xEF\xBB\xBF"))
        text.remove_prefix(3);
    return Glim::ParseXmlDocument(document, text, TIXML_ENCODING_UTF8);
}

bool IsRebuilt(const std::string& name)
{
    return std::find(std::begin(kRebuiltElements), std::end(kRebuiltElements), name) != std::end(kRebuiltElements);
}

bool IsRootAttribute(std::string_view name, size_t tutorialSteps)
{
    for (std::string_view known : {"version", "state", "stateStr", "m_iCurrentGuidePage", "m_iProgressID",
                                   "m_bSSPresent", "m_bTutorialStarted"})
        if (name == known)
            return true;
    if (!name.starts_with("Tutorial"))
        return false;
    const std::string_view digits = name.substr(8);
    size_t step = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), step);
    return error == std::errc() && end == digits.data() + digits.size() && step < tutorialSteps &&
           std::to_string(step) == digits;
}

// Keeps the last kMaxSaveElements elements of the root; returns how many
// went.
size_t TrimSaveElements(TiXmlElement& root)
{
    size_t count = 0;
    for (const TiXmlElement* element = root.FirstChildElement(); element != nullptr;
         element = element->NextSiblingElement())
        ++count;
    size_t dropped = 0;
    for (; count > kMaxSaveElements; --count, ++dropped)
        root.RemoveChild(root.FirstChildElement());
    return dropped;
}

// The declaration the game writes: version "1.0", nothing else.
bool IsGameDeclaration(const TiXmlNode& node)
{
    const TiXmlDeclaration* declaration = node.ToDeclaration();
    return declaration != nullptr && declaration->Version() == std::string_view("1.0") &&
           *declaration->Encoding() == '\0' && *declaration->Standalone() == '\0';
}

// Drops the nodes below `parent` that are no elements, at every depth;
// returns how many went.
size_t DropNonElements(TiXmlNode& parent)
{
    size_t dropped = 0;
    for (TiXmlNode* node = parent.FirstChild(); node != nullptr;) {
        TiXmlNode* next = node->NextSibling();
        if (node->ToElement() != nullptr) {
            dropped += DropNonElements(*node);
        } else {
            parent.RemoveChild(node);
            ++dropped;
        }
        node = next;
    }
    return dropped;
}

// Drops from a loaded save what no reader takes and a rewrite would carry:
// every node of the document but its root (the game's own declaration goes
// first again), the root's attributes the game does not write, every node
// below it that is no element (texts, comments and the like, which no
// reader takes and some of which TinyXML would not read back as it printed
// them), a second element of a name (the readers take the first, the
// writers replace the first), and elements beyond the bounds above. Returns
// how many nodes and attributes went.
size_t BoundLoadedSave(TiXmlDocument& document, TiXmlElement& root, size_t tutorialSteps)
{
    size_t dropped = 0;
    bool beforeRoot = true;
    bool declared = false;
    for (TiXmlNode* node = document.FirstChild(); node != nullptr;) {
        TiXmlNode* next = node->NextSibling();
        if (node == &root) {
            beforeRoot = false;
        } else {
            // The game's own declaration before the root is no loss.
            const bool ours = beforeRoot && !declared && IsGameDeclaration(*node);
            declared = declared || ours;
            document.RemoveChild(node);
            if (!ours)
                ++dropped;
        }
        node = next;
    }
    document.InsertBeforeChild(&root, TiXmlDeclaration("1.0", "", ""));
    for (const TiXmlAttribute* attribute = root.FirstAttribute(); attribute != nullptr;) {
        const TiXmlAttribute* next = attribute->Next();
        if (!IsRootAttribute(attribute->NameTStr(), tutorialSteps)) {
            root.RemoveAttribute(attribute->Name());
            ++dropped;
        }
        attribute = next;
    }
    dropped += DropNonElements(root);
    std::set<std::string> names;
    for (TiXmlNode* node = root.FirstChild(); node != nullptr;) {
        TiXmlNode* next = node->NextSibling();
        const TiXmlElement* element = node->ToElement();
        const bool keep = element != nullptr && names.insert(element->ValueStr()).second &&
                          (IsRebuilt(element->ValueStr()) || Glim::PrintedXmlBytes(*element, 1) <= kMaxSaveElementBytes);
        if (!keep) {
            root.RemoveChild(node);
            ++dropped;
        }
        node = next;
    }
    return dropped + TrimSaveElements(root);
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
            Platform::WriteNotice("GameApp: the profile \"" + profile + "\" was not written\n");
            written = false;
        }
    }

    root->SetAttribute("version", kSaveVersion);
    // A way on under way (a way out, a puzzle's Back, a travel) is saved
    // taken: Play lands where the press was going, as the change would.
    TGameState state = m_iState;
    if (const THiddenObjectGame* scene = m_pCurrentScreen != nullptr ? m_pCurrentScreen->GetHiddenObjectGame() : nullptr;
        scene != nullptr && IsSceneState(scene->WayOnTo()))
        state = scene->WayOnTo();
    root->SetAttribute("state", state);
    root->SetAttribute("stateStr", std::string(GetStateName(state)));
    root->SetAttribute("m_iCurrentGuidePage", m_iCurrentGuidePage);
    root->SetAttribute("m_iProgressID", 0);
    root->SetAttribute("m_bSSPresent", m_bSSPresent ? "1" : "0");
    for (size_t step = 0; step < m_TutorialSteps.size(); ++step)
        root->SetAttribute("Tutorial" + std::to_string(step), m_TutorialSteps[step].m_bDone ? "1" : "0");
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

    // The oldest elements a load carried give way to those the game wrote.
    if (const size_t dropped = TrimSaveElements(*root); dropped > 0)
        Platform::WriteDebugOutput("GameApp: " + std::to_string(dropped) +
                                   " of the oldest elements of the save were dropped to make room\n");
    // The bounds keep every save within reach of the next load; a document
    // that still came out larger would replace a save that reads with one
    // that does not.
    if (path == nullptr || *path == '\0' || !Glim::SaveXmlDocument(m_SaveDocument, path, kMaxSaveBytes)) {
        Platform::WriteNotice(std::string("GameApp: the save \"") + (path != nullptr ? path : "") +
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
    auto readInt = [&profile](const char* key) { return Game::ReadProfileInt(profile, key, 0); };
    if (m_pMenu)
        m_pMenu->m_Difficulty.m_iOptions = readInt("Difficulty");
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
    size_t dropped = BoundLoadedSave(m_SaveDocument, *root, m_TutorialSteps.size());

    if (root->Attribute("m_iCurrentGuidePage") != nullptr)
        (void)hxXmlGetInt(root, "m_iCurrentGuidePage", &m_iCurrentGuidePage);
    if (root->Attribute("m_iProgressID") != nullptr)
        (void)hxXmlGetInt(root, "m_iProgressID", &m_iProgressID);
    (void)hxXmlGetBool(root, "m_bSSPresent", &m_bSSPresent);
    for (size_t step = 0; step < m_TutorialSteps.size(); ++step) {
        bool done = false;
        (void)hxXmlGetBool(root, ("Tutorial" + std::to_string(step)).c_str(), &done);
        m_TutorialSteps[step].m_bDone = done;
        m_TutorialSteps[step].m_bDismissed = false;
    }
    (void)hxXmlGetBool(root, "m_bTutorialStarted", &m_bTutorialStarted);

    m_TaskObjectsFound.clear();
    if (const TiXmlElement* tasks = root->FirstChildElement("taskObjectsFoundList")) {
        for (const TiXmlElement* task = tasks->FirstChildElement("task");
             task != nullptr && m_TaskObjectsFound.size() < kMaxFoundTasks; task = task->NextSiblingElement("task")) {
            const std::string* name = task->Attribute(std::string("name"));
            if (name != nullptr && name->size() <= kMaxTaskNameBytes)
                m_TaskObjectsFound.push_back(*name);
        }
    }

    for (std::unique_ptr<TGameScreen>& screen : m_apScreens) {
        if (screen == nullptr)
            continue;
        if (THiddenObjectGame* scene = screen->GetHiddenObjectGame())
            scene->LoadSceneState(true);
    }
    m_TutorialWindow.Load(root);
    m_bLoadingSave = true;
    SetState(state, true);
    dropped += m_Inventory.Load();
    if (dropped > 0)
        Platform::WriteDebugOutput("GameApp: " + std::to_string(dropped) +
                                   " nodes and attributes of the save beyond what the game holds were dropped\n");
    m_Cursor.Load();
    m_HintManager.Load();
    if (g_pLayoutManager != nullptr)
        g_pLayoutManager->PreloadAll();
    m_iPendingTutorialStep = -1;
    m_iCurrentTutorialStep = -1;
    m_bLoadingSave = false;
    // A scene of the save that cannot be shown is left once the save is
    // whole, so that its leave clears what the save put up.
    LeaveUnshownScene();
    return true;
}

bool GameApp::SaveFileParses(const std::string& path)
{
    TiXmlDocument document;
    return ParseSave(document, ReadSaveFile(path));
}

int GameApp::GetDifficultyOptions()
{
    GameApp* app = Get();
    return app != nullptr && app->m_pMenu ? app->m_pMenu->m_Difficulty.m_iOptions : TDifficulty::kDefaultOptions;
}

float GameApp::GetHintRechargeTime()
{
    GameApp* app = Get();
    return app != nullptr && app->m_pMenu ? app->m_pMenu->m_Difficulty.m_fHintTime : TDifficulty::kDefaultHintTime;
}

float GameApp::GetSkipRechargeTime()
{
    GameApp* app = Get();
    return app != nullptr && app->m_pMenu ? app->m_pMenu->m_Difficulty.m_fSkipTime : TDifficulty::kDefaultSkipTime;
}

bool GameApp::IsBonusChapterUnlocked() const
{
    const std::string profile = GetProfilePath();
    return !profile.empty() && Glim::IniStore::GetInt("Game", "CEUnlocked", 0, profile) != 0;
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
        Platform::WriteNotice("GameApp: the save \"" + path + "\" could not be emptied\n");
    ResetSaveDocument();
}
