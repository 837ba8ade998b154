// Message boxes through SDL_ShowMessageBox. Text and caption arrive as UTF-8;
// the box belongs to the main window when the owner is one of our SDL
// windows. Where SDL cannot show a box (no window manager, the dummy or
// offscreen driver) the box goes to standard error and is answered with
// its default button, as when no presenter is installed. A box shown puts
// its words on standard error too, unless its caller wrote them there
// (MB_WORDS_TOLD): a user who started the program from a terminal reads
// them there, whole. The box itself shows its text broken into lines that
// fit the screen and at most kBoxMostLines of them (FitBoxText): SDL's box
// does not wrap.
//
// SDL shows a box from a process of its own (a fork on X11, zenity on
// Wayland) and waits for it. That process is tied to the program
// (system/ProcessEnd.h): it dies with the program, and an end signal ends
// it, so the wait ends and the program goes on to its end.

#include "platform/window/MessageBox.h"
#include "platform/window/MessageBoxSdl.h"

#include "platform/system/ProcessEnd.h"
#include "platform/system/Trace.h"
#include "platform/window/WindowSdlLocal.h"
#include "platform/window/WindowX11.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace Platform {

namespace {

struct ButtonSet {
    std::vector<SDL_MessageBoxButtonData> buttons;
    int closeAnswer;  // the window was closed without a choice
};

ButtonSet ButtonsFor(unsigned flags)
{
    constexpr uint32_t kReturn = SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
    constexpr uint32_t kEscape = SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
    switch (flags & 0xF) {
    case MB_OKCANCEL:
        return { { { kReturn, IDOK, "OK" }, { kEscape, IDCANCEL, "Cancel" } }, IDCANCEL };
    case MB_YESNO:
        return { { { kReturn, IDYES, "Yes" }, { kEscape, IDNO, "No" } }, IDNO };
    case MB_YESNOCANCEL:
        return { { { kReturn, IDYES, "Yes" }, { 0, IDNO, "No" }, { kEscape, IDCANCEL, "Cancel" } }, IDCANCEL };
    default:
        return { { { kReturn | kEscape, IDOK, "OK" } }, IDOK };
    }
}

uint32_t IconFor(unsigned flags)
{
    switch (flags & 0xF0) {
    case MB_ICONERROR:
        return SDL_MESSAGEBOX_ERROR;
    case MB_ICONWARNING:
        return SDL_MESSAGEBOX_WARNING;
    default:
        return SDL_MESSAGEBOX_INFORMATION;
    }
}

bool CanShowBoxes()
{
    if (!Sdl::IsVideoRunning() || X11::IsDisplayLost())
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver && std::strcmp(driver, "dummy") != 0 && std::strcmp(driver, "offscreen") != 0;
}

int AnswerInDebugOutput(std::string_view text, std::string_view caption, unsigned flags, const ButtonSet& set)
{
    if ((flags & MB_WORDS_TOLD) != 0)
        return set.buttons.front().buttonid;
    std::string line = "[";
    line += caption;
    line += "] ";
    line += text;
    line += '\n';
    WriteNotice(line);
    return set.buttons.front().buttonid;
}

int PresentWithSdl(void* owner, std::string_view text, std::string_view caption, unsigned flags)
{
    ButtonSet set = ButtonsFor(flags);
    if (!CanShowBoxes())
        return AnswerInDebugOutput(text, caption, flags, set);
    // The whole text, where the box may show only its first lines.
    const bool told = (flags & MB_WORDS_TOLD) != 0;
    if (!told)
        WriteNotice("[" + std::string(caption) + "] " + std::string(text) + "\n");
    // The box is as wide and tall as its text; title and buttons must stay
    // on the screen.
    std::string message = FitBoxText(text);
    std::string title = BreakBoxLines(caption);
    title.resize(std::min(title.find('\n'), title.size()));
    SdlWindow* window = owner ? SdlWindow::From(Window::FromHandle(owner)) : nullptr;
    SDL_MessageBoxData data {};
    data.flags = IconFor(flags);
    data.window = window ? window->GetSdlWindow() : nullptr;
    data.title = title.c_str();
    data.message = message.c_str();
    data.numbuttons = static_cast<int>(set.buttons.size());
    data.buttons = set.buttons.data();
    int chosen = -1;
    int shown = -1;
    {
        TiedChildScope tied;
        // The box's process keeps a connection of its own, which the loss
        // of ours (the server cutting the game's) leaves up.
        X11::LossWatch watch;
        shown = SDL_ShowMessageBox(&data, &chosen);
    }
    if (shown != 0 || X11::IsDisplayLost()) {
        // Closed by an end signal, or gone with the display: the program is
        // on its way out, and the box was seen.
        if (IsEndRequested() || X11::IsDisplayLost())
            return set.closeAnswer;
        // Its words are on standard error already.
        return set.buttons.front().buttonid;
    }
    return chosen < 0 ? set.closeAnswer : chosen;
}

using PresenterFunction = int (*)(void*, std::string_view, std::string_view, unsigned);

bool IsOurs(const MessageBoxHandler& handler)
{
    const PresenterFunction* target = handler.target<PresenterFunction>();
    return target && *target == &PresentWithSdl;
}

} // namespace

bool InstallSdlMessageBoxPresenter()
{
    MessageBoxHandler previous = SetMessageBoxHandler(PresenterFunction(&PresentWithSdl), &CanShowBoxes);
    if (previous && !IsOurs(previous)) {
        SetMessageBoxHandler(std::move(previous));
        return false;
    }
    return true;
}

void RemoveSdlMessageBoxPresenter()
{
    MessageBoxHandler previous = SetMessageBoxHandler({});
    if (previous && !IsOurs(previous))
        SetMessageBoxHandler(std::move(previous));
}

} // namespace Platform
