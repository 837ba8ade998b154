/*
 * Builds the engine's singletons in a fixed order and takes them down again, and holds the hook
 * pointers through which engine code reaches the game and the animation manager. Each singleton
 * has an owner here and a plain global that other code reads; shutdown resets the owner and clears
 * the global. hxInitEngine works only while no layout manager exists, so a second call is ignored
 * until hxShutdownEngine has run.
 */
#include "engine/hxEngine.h"

#include <atomic>
#include <memory>

#include "engine/animation/hxAnimationManager.h"
#include "engine/widgets/hxBitmapWidget.h"
#include "engine/widgets/hxCheckBox.h"
#include "engine/layout/hxDocumentCache.h"
#include "engine/widgets/hxEditWidget.h"
#include "engine/core/hxEditorBridge.h"
#include "engine/core/hxHelpers.h"
#include "engine/images/hxImageCache.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxListWidget.h"
#include "engine/widgets/hxParticleSource.h"
#include "engine/widgets/hxRope.h"
#include "engine/widgets/hxScreen.h"
#include "engine/widgets/hxSinus.h"
#include "engine/widgets/hxSlider.h"
#include "engine/widgets/hxTextLabel.h"
#include "engine/video/hxVideoController.h"
#include "platform/files/FolderWatcher.h"

namespace {

// The release store and acquire load let the folder-watch thread see a fully built hooks object
// once it sees the pointer. The animation hooks have no such reader and stay a plain pointer.
std::atomic<hxGameHooks*> g_pGameHooks { nullptr };
hxAnimationHooks* g_pAnimationHooks = nullptr;
// Declared first, destroyed last: a layout manager that outlives
// hxShutdownEngine still sends its deletions through the hub at exit.
std::unique_ptr<hxAnimationManager> g_animationManagerOwner;
std::unique_ptr<hxLayoutManager> g_layoutManagerOwner;
std::unique_ptr<hxImageCache> g_imageCacheOwner;
std::unique_ptr<hxDocumentCache> g_documentCacheOwner;

} // namespace

void hxSetGameHooks(hxGameHooks* hooks)
{
    g_pGameHooks.store(hooks, std::memory_order_release);
}

hxGameHooks* hxGetGameHooks()
{
    return g_pGameHooks.load(std::memory_order_acquire);
}

void hxSetAnimationHooks(hxAnimationHooks* hooks)
{
    g_pAnimationHooks = hooks;
}

hxAnimationHooks* hxGetAnimationHooks()
{
    return g_pAnimationHooks;
}

void hxInitEngine(Glim::GlimAppBase* app, bool editorMode)
{
    if (g_pLayoutManager != nullptr)
        return;
    // Without a program folder (the store not started) nothing is watched.
    const std::string folder = hxGetExeFolder();
    g_imageCacheOwner = std::make_unique<hxImageCache>(app, hxCreateAppImageLoader(app),
                                                       folder.empty() ? nullptr : Platform::CreateFolderWatcher(folder));
    g_pImageCache = g_imageCacheOwner.get();
    hxSetVideoFactory(hxCreateVideoController);
    hxRegisterWidgetClass("Screen", hxScreen::Create);
    hxRegisterWidgetClass("Bitmap", hxBitmapWidget::Create);
    hxRegisterWidgetClass("TextLabel", hxTextLabel::Create);
    hxRegisterWidgetClass("CheckBox", hxCheckBox::Create);
    hxRegisterWidgetClass("Edit", hxEditWidget::Create);
    hxRegisterWidgetClass("List", hxListWidget::Create);
    hxRegisterWidgetClass("Slider", hxSlider::Create);
    hxRegisterWidgetClass("Particle Source", hxParticleSource::Create);
    hxRegisterWidgetClass("Rope", hxRope::Create);
    hxRegisterWidgetClass("Sinus", hxSinus::Create);
    g_animationManagerOwner = std::make_unique<hxAnimationManager>();
    g_pAnimationManager = g_animationManagerOwner.get();
    hxSetAnimationHooks(g_pAnimationManager);
    g_layoutManagerOwner = std::make_unique<hxLayoutManager>(app);
    g_pLayoutManager = g_layoutManagerOwner.get();
    g_documentCacheOwner = std::make_unique<hxDocumentCache>();
    g_pDocumentCache = g_documentCacheOwner.get();
    // Set before the editor loads, so that hxIsEditorMode already answers true inside
    // hxLoadEditor.
    g_pLayoutManager->m_bEditorMode = editorMode;
    if (editorMode)
        hxLoadEditor(app);
    g_pLayoutManager->ResetLayerOffsets();
}

void hxShutdownEngine()
{
    // The global stays set while the manager is destroyed: its widget
    // deletions still send their notifications through the hub.
    g_documentCacheOwner.reset();
    g_pDocumentCache = nullptr;
    g_layoutManagerOwner.reset();
    g_pLayoutManager = nullptr;
    // Cleared before the cache is destroyed, so hxCachedImage and hxCachedFont give null from here
    // on. The layout manager's global above is cleared after its owner instead.
    g_pImageCache = nullptr;
    g_imageCacheOwner.reset();
    // Hooks that someone else has set in the meantime stay; only the manager's own registration is
    // withdrawn, while the manager still exists.
    if (hxGetAnimationHooks() == g_pAnimationManager)
        hxSetAnimationHooks(nullptr);
    g_animationManagerOwner.reset();
    g_pAnimationManager = nullptr;
    hxForgetWidgetClasses();
}

namespace {
// Holds back hxImageCache::ProcessChanges: while it is true, queued file changes stay queued. A
// thread that reads the new value also sees what the setter wrote before it.
std::atomic<bool> g_bStorePreloadRunning{false};
}

void hxSetStorePreloadRunning(bool running)
{
    g_bStorePreloadRunning.store(running, std::memory_order_release);
}

bool hxIsStorePreloadRunning()
{
    return g_bStorePreloadRunning.load(std::memory_order_acquire);
}

bool hxIsEditorMode()
{
    return g_pLayoutManager != nullptr && g_pLayoutManager->m_bEditorMode;
}
