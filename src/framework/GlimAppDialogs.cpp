// The application's stock dialogs, system message boxes, error log, web
// links and clipboard. Main thread, except LogError, which any thread may
// call.

#include "framework/GlimAppBase.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <ctime>
#include <mutex>

#include "framework/widgets/Dialog.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/surface/DDInterface.h"
#include "platform/window/Clipboard.h"
#include "platform/system/Clock.h"
#include "platform/files/FileSystem.h"
#include "platform/window/MessageBox.h"
#include "platform/system/ProcessEnd.h"
#include "platform/system/Shell.h"
#include "platform/window/Window.h"
#include "storage/TextConversion.h"

namespace Glim {

namespace {

// Buttons 1000 and 1001 of a dialog reach the application under these
// offsets from the dialog's id.
constexpr int kFirstButtonOffset = 2000;
constexpr int kSecondButtonOffset = 3000;

// Cleared by the first LogError of the process, which empties the log.
std::atomic<bool> g_bErrorLogUnwritten{true};

int ApplicationButtonId(int dialogId, int buttonId, bool* known)
{
    *known = true;
    if (buttonId == kDialogFirstButtonId)
        return dialogId + kFirstButtonOffset;
    if (buttonId == kDialogSecondButtonId)
        return dialogId + kSecondButtonOffset;
    *known = false;
    return 0;
}

// "hh:mm:ss" of the local time. localtime's buffer is shared by the whole
// process; the lock keeps our own callers apart.
std::string LocalTimeOfDay()
{
    static std::mutex lock;
    std::lock_guard guard(lock);
    std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now);
    char text[16] = "00:00:00";
    if (local != nullptr)
        std::snprintf(text, sizeof text, "%02d:%02d:%02d", local->tm_hour, local->tm_min, local->tm_sec);
    return text;
}

}  // namespace

void GlimAppBase::DialogDeleter::operator()(Dialog* dialog) const
{
    delete dialog;
}

// ---------------------------------------------------------------------------
// Stock dialogs

std::unique_ptr<Dialog> GlimAppBase::CreateStockDialog(int id, bool modal, const std::string& header,
                                                       const std::string& body, const std::string& footer,
                                                       int buttonMode)
{
    return std::make_unique<Dialog>(id, modal, header, body, footer, buttonMode);
}

Dialog* GlimAppBase::ShowDialog(int id, bool modal, const std::string& header, const std::string& body,
                                const std::string& footer, int buttonMode)
{
    RemoveDialogById(id);
    std::unique_ptr<Dialog> dialog = CreateStockDialog(id, modal, header, body, footer, buttonMode);
    Dialog* shown = dialog.get();
    AddDialogWithId(id, std::move(dialog));
    return shown;
}

Dialog* GlimAppBase::GetDialog(int id)
{
    auto it = m_DialogMap.find(id);
    return it == m_DialogMap.end() ? nullptr : it->second.get();
}

void GlimAppBase::AddDialog(std::unique_ptr<Dialog> dialog)
{
    if (dialog) {
        int id = dialog->m_iId;
        AddDialogWithId(id, std::move(dialog));
    }
}

void GlimAppBase::AddDialogWithId(int id, std::unique_ptr<Dialog> owned)
{
    if (!owned)
        return;
    RemoveDialogById(id);

    Dialog* dialog = owned.get();
    if (dialog->m_iWidth == 0) {
        int width = m_iWidth / 2;
        int height = dialog->GetPreferredHeight(width);
        dialog->ResizeWithButtons((m_iWidth - width) / 2, m_iHeight / 5, width, height);
    }
    m_DialogMap[id].reset(owned.release());
    m_DialogList.push_back(dialog);

    m_pWidgetManager->AddChild(dialog);
    if (dialog->IsModal()) {
        m_pWidgetManager->PushModalLayer(dialog, m_pWidgetManager->m_DefaultBelowModalFlagsMod);
        ModalOpened();
    }
}

bool GlimAppBase::RemoveDialog(Dialog* dialog)
{
    return dialog != nullptr && RemoveDialogById(dialog->m_iId);
}

bool GlimAppBase::RemoveDialogById(int id)
{
    return RemoveDialogWithOptions(id, true, true);
}

bool GlimAppBase::RemoveDialogWithOptions(int id, bool removeWidget, bool deleteDialog, std::unique_ptr<Dialog>* keep)
{
    auto it = m_DialogMap.find(id);
    if (it == m_DialogMap.end())
        return false;
    Dialog* dialog = it->second.get();
    if (dialog->m_iResult == -1)
        dialog->m_iResult = 0;

    if (auto listed = std::find(m_DialogList.begin(), m_DialogList.end(), dialog); listed != m_DialogList.end())
        m_DialogList.erase(listed);
    // From here on the dialog is ours to hand on, not the map's.
    dialog = it->second.release();
    m_DialogMap.erase(it);

    if (removeWidget || deleteDialog)
        m_pWidgetManager->RemoveChild(dialog);
    if (dialog->IsModal()) {
        ModalClosed();
        m_pWidgetManager->PopModalLayer(dialog);
    }
    if (deleteDialog) {
        // Deferred: the caller may be running inside one of the dialog's
        // own handlers (a button click, WaitForResult).
        DeferDelete(std::unique_ptr<Widget>(dialog));
    } else if (keep != nullptr) {
        keep->reset(dialog);
    }
    return true;
}

void GlimAppBase::DialogButtonDown(int dialogId, int buttonId)
{
    bool known = false;
    int id = ApplicationButtonId(dialogId, buttonId, &known);
    if (known)
        ButtonDown(id);
}

void GlimAppBase::DialogButtonClicked(int dialogId, int buttonId)
{
    bool known = false;
    int id = ApplicationButtonId(dialogId, buttonId, &known);
    if (known)
        ButtonClicked(id);
}

// ---------------------------------------------------------------------------
// Message boxes

void GlimAppBase::BeforeMessageBox()
{
    // A full-screen display must show the desktop's surface, or the box
    // would be drawn where the player cannot see it.
    if (!m_bIsWindowedNow && m_pDDInterface && m_pDDInterface->m_pDD != nullptr) {
        std::lock_guard lock(m_pDDInterface->GetLock());
        m_pDDInterface->m_pDD->FlipToGDISurface();
        m_bGdiSurfaceShown = true;
    }
}

void GlimAppBase::AfterMessageBox()
{
    if (!m_bIsWindowedNow)
        m_bGdiSurfaceShown = false;
    // The time spent in the box is not owed to the loop.
    ResetTiming();
    // The box swallowed every release that happened while it was up.
    ClearKeyStates();
    WidgetManager& manager = *m_pWidgetManager;
    if (manager.m_iDownButtons != 0) {
        if (manager.m_pCaptureWidget != nullptr)
            manager.ReleaseButtons(manager.m_pCaptureWidget, manager.m_iDownButtons);
        manager.m_iDownButtons = 0;
        manager.m_pCaptureWidget = nullptr;
        if (m_pMainWindow)
            m_pMainWindow->ReleaseCapture();
    }
}

int GlimAppBase::MessageBoxText(const std::string& text, const std::string& caption, unsigned type)
{
    if (m_bScreenSaverMode) {
        LogError(hxAnsiToUtf8(text));
        return Platform::IDOK;
    }
    BeforeMessageBox();
    int result = Platform::ShowMessageBox(m_hWnd, hxAnsiToUtf8(text), hxAnsiToUtf8(caption), type);
    AfterMessageBox();
    return result;
}

int GlimAppBase::MessageBoxWide(const std::u16string& text, const std::u16string& caption, unsigned type)
{
    if (m_bScreenSaverMode) {
        LogError(hxWideToUtf8(text));
        return Platform::IDOK;
    }
    BeforeMessageBox();
    int result = Platform::ShowMessageBox(m_hWnd, hxWideToUtf8(text), hxWideToUtf8(caption), type);
    AfterMessageBox();
    return result;
}

void GlimAppBase::FatalErrorBoxWide(const std::u16string& text)
{
    ShowFatalErrorBox(hxWideToUtf8(text), 0);
}

void GlimAppBase::ShowFatalErrorBox(const std::string& text, unsigned flags)
{
    if (m_bScreenSaverMode) {
        LogError(text);
        return;
    }
    BeforeMessageBox();
    if (!m_bShutdown) {
        std::string caption = GetLocalizedString("FATAL_ERROR", "FATAL ERROR");
        Platform::ShowMessageBox(m_hWnd, text, hxAnsiToUtf8(caption), Platform::MB_ICONERROR | flags);
    }
    AfterMessageBox();
    // An end signal that closed the box ends the program, whatever the
    // caller does next: the window closes now (saving first), and its close
    // is the loop's next message. Without a window, or off the main thread,
    // the request waits for the start's next step or the loop's next pump.
    (void)CloseOnEndSignal();
}

void GlimAppBase::LogError(const std::string& text)
{
    bool first = g_bErrorLogUnwritten.exchange(false);
    std::unique_ptr<Platform::File> file;
    if (!first)
        file = Platform::File::Open(m_sErrorLogPath, Platform::OpenMode::ReadWrite);
    if (!file)
        file = Platform::File::Open(m_sErrorLogPath, Platform::OpenMode::Create);
    if (!file)
        return;
    std::string line = text + " " + LocalTimeOfDay() + " " + std::to_string(Platform::TickCount()) + "\n";
    file->Seek(file->Size());
    // A log that cannot take the line has nowhere to report it.
    (void)file->Write(line.data(), line.size());
}

void GlimAppBase::RestartErrorLog()
{
    g_bErrorLogUnwritten = true;
}

// ---------------------------------------------------------------------------
// Web links

bool GlimAppBase::OpenUrl(const std::string& url, bool exitAfter)
{
    if (m_bUrlPending && url == m_sPendingUrl)
        return true;
    m_bExitAfterUrl = exitAfter;
    m_bUrlPending = true;
    m_sPendingUrl = url;
    m_iUrlOpenTime = Platform::TickCount();
    if (Platform::OpenUrl(url))
        return true;
    ClearPendingUrl();
    return false;
}

void GlimAppBase::ClearPendingUrl()
{
    m_bUrlPending = false;
}

void GlimAppBase::ClearPendingUrlAndExit()
{
    m_bUrlPending = false;
    if (m_bExitAfterUrl)
        Shutdown();
}

// ---------------------------------------------------------------------------
// Clipboard

void GlimAppBase::CopyToClipboard(const std::string& text)
{
    // A played-back run must not change the user's clipboard.
    if (m_bPlayingDemo || !m_pWindowSystem)
        return;
    // A refused copy leaves the clipboard as it was; there is nobody to tell.
    (void)m_pWindowSystem->GetClipboard().SetText(hxAnsiToUtf8(text));
}

std::string GlimAppBase::GetClipboard()
{
    // Playback pastes the recorded text, never what the user holds now.
    std::string text;
    if (!m_bPlayingDemo && m_pWindowSystem) {
        if (std::optional<std::string> held = m_pWindowSystem->GetClipboard().GetText())
            text = hxUtf8ToAnsi(*held);
    }
    DemoSyncString(text);
    return text;
}

}  // namespace Glim
