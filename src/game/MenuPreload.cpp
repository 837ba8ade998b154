// The loading screen of a run's first menu entry with packed data, and the
// preload thread that reads the fonts of the language and the scene folders
// into memory and parses their XML files into the document cache.

#include <chrono>
#include <string>

#include "engine/layout/hxDocumentCache.h"
#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/localisation/hxLocalization.h"
#include "engine/images/hxLowSpec.h"
#include "engine/widgets/hxWidget.h"
#include "game/GameApp.h"
#include "game/Menu.h"
#include "game/MenuHelpers.h"
#include "platform/system/ProcessEnd.h"
#include "storage/GroupFileStore.h"

namespace {

constexpr int kSceneFolderMemoryMB = 1500;
constexpr float kProgressLeft = 281.0f;
constexpr float kProgressWidth = 497.0f;
// How often a wait for the thread looks for an end signal. The thread reads
// real files, so the wait is on the wall clock.
constexpr std::chrono::milliseconds kWaitStep{10};

// Scene folders of the later scenes ("SCREEN_2x") stay on disk.
bool IsSkippedSceneFolder(const std::string& name)
{
    if (name.find("SCREEN") == std::string::npos)
        return false;
    return name.find("_2") != std::string::npos || name.find("_3") != std::string::npos ||
           name.find("_4") != std::string::npos;
}

} // namespace

void TMenu::BuildLoadingScreen()
{
    if (g_pLayoutManager != nullptr)
        (void)g_pLayoutManager->LoadLayout(kLoadingLayout, true);
    SetMusicTrack(19);
    Game::SetWidgetProperty("LOADING_back", "Visible", "1");
    Game::SetWidgetProperty("LOADING_back_up", "Visible", "1");
    Game::SetWidgetProperty("LOADING_backce", "Visible", "0");
    Game::SetWidgetProperty("LOADING_back_upce", "Visible", "0");
    // The list is made once and stays as it is once the thread has started.
    if (!m_PreloadFolders.empty() || m_PreloadThread.joinable())
        return;
    const int language = static_cast<int>(static_cast<uint8_t>(g_Localization.m_iLanguage));
    m_PreloadFolders.push_back("FONTS\\LANG" + std::to_string(language) + "\\");
    const int memory = m_pfnPhysicalMemoryMB != nullptr ? m_pfnPhysicalMemoryMB() : hxPhysicalMemoryMB();
    if (memory < kSceneFolderMemoryMB)
        return;
    Glim::GroupFileStore::FolderSearch search;
    search.pattern = "screen\\*";
    for (bool found = Glim::GroupFileStore::FindFirstFolder(search); found;
         found = Glim::GroupFileStore::FindNextFolder(search)) {
        if (!IsSkippedSceneFolder(search.found))
            m_PreloadFolders.push_back("screen\\" + search.found + "\\");
    }
}

void TMenu::StartPreload()
{
    if (m_PreloadThread.joinable() || m_uPreloadIndex.load() >= m_PreloadFolders.size())
        return;
    m_bStopPreload.store(false);
    m_bPreloadThreadDone.store(false);
    // The store's table must not change while the thread walks it.
    hxSetStorePreloadRunning(true);
    m_PreloadThread = std::thread(&TMenu::PreloadThread, this);
}

void TMenu::StopPreload()
{
    if (!m_PreloadThread.joinable())
        return;
    m_bStopPreload.store(true);
    m_PreloadThread.join();
    hxSetStorePreloadRunning(false);
}

bool TMenu::WaitForPreload()
{
    if (!m_PreloadThread.joinable())
        return true;
    // A large data set takes its time; an end signal is not kept waiting.
    while (!m_bPreloadThreadDone.load()) {
        if (Platform::HasEndSignalArrived())
            return false;
        std::this_thread::sleep_for(kWaitStep);
    }
    m_PreloadThread.join();
    hxSetStorePreloadRunning(false);
    return true;
}

void TMenu::PreloadThread()
{
    struct Done {
        std::atomic<bool>& flag;
        ~Done() { flag.store(true); }
    } done{m_bPreloadThreadDone};
    const size_t count = m_PreloadFolders.size();
    for (unsigned index = m_uPreloadIndex.load(); index < count; index = m_uPreloadIndex.load()) {
        if (m_bStopPreload.load())
            return;
        const std::string& folder = m_PreloadFolders[index];
        Glim::GroupFileStore::PreloadMatching(folder, &m_bStopPreload);
        PreloadDocuments(folder);
        if (m_bStopPreload.load())
            return;
        if (index + 1 >= count)
            m_bPreloadWaitsForPress.store(true);
        m_uPreloadIndex.store(index + 1);
    }
}

void TMenu::PreloadDocuments(const std::string& folder)
{
    if (g_pDocumentCache == nullptr)
        return;
    // The names are copied under the store's lock: GetEntry belongs to the
    // main thread.
    for (const std::string& name : Glim::GroupFileStore::ListMatching(folder, ".XML")) {
        if (m_bStopPreload.load())
            return;
        (void)g_pDocumentCache->GetDocument(name);
    }
}

void TMenu::UpdatePreload()
{
    if (!m_bPreloadPending || !m_bFadeInDone || m_PreloadFolders.empty())
        return;
    // A recorded or replayed run must not depend on how far the thread got
    // by this update: it waits for the thread's end. An end signal cuts the
    // wait short, and the update leaves the loading screen as it was.
    if (GameApp* app = GameApp::Get();
        app != nullptr && (app->m_bRecordingDemo || app->m_bPlayingDemo) && !WaitForPreload())
        return;
    const unsigned index = m_uPreloadIndex.load();
    const size_t count = m_PreloadFolders.size();
    const bool waits = m_bPreloadWaitsForPress.load();
    // A finished thread is joined at once: the store's reloads wait for it.
    if (index >= count)
        StopPreload();
    if (index >= count && !waits) {
        Game::UnloadLayout(kLoadingLayout);
        m_bPreloadPending = false;
        if (!ShowMenuLayout())
            return;
        UpdatePlayerNameText();
        OnMenuFadeInDone(nullptr);
        return;
    }
    if (hxWidget* progress = Game::FindWidget("LOADING_progress"))
        progress->SetFloat("Left",
                           static_cast<float>(index) / static_cast<float>(count) * kProgressWidth + kProgressLeft, 0);
    Game::SetWidgetProperty("LOADING_PRESSKEY", "Visible", waits ? "1" : "0");
}

bool TMenu::OnMouseDown(int, int, int, int)
{
    // Only the thread sets the flag, once; a press before that is ignored.
    bool expected = true;
    (void)m_bPreloadWaitsForPress.compare_exchange_strong(expected, false);
    return false;
}
