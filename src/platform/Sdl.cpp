#include "platform/Sdl.h"

#include "platform/system/Trace.h"

#include <mutex>
#include <string>

namespace Platform::Sdl {

namespace {

// Use counts of the subsystems we start, by flag bit.
std::mutex gMutex;
int gCounts[32] = {};

} // namespace

bool AcquireSubsystem(uint32_t flags, bool noticeOnFailure)
{
    std::lock_guard lock(gMutex);
    // The program takes its end signals itself (system/ProcessEnd.h): SDL's
    // handlers would turn them into an event nobody reads while a message
    // box is up, and would leave SIGHUP to end the program unsaved.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    uint32_t started = 0;
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t flag = 1u << bit;
        if (!(flags & flag))
            continue;
        if (gCounts[bit] == 0) {
            if (SDL_InitSubSystem(flag) != 0) {
                const std::string reason = std::string("SDL_InitSubSystem failed: ") + SDL_GetError() + "\n";
                if (noticeOnFailure)
                    WriteNotice(reason);
                else
                    WriteDebugOutput(reason);
                // Undo what this call started.
                for (int undo = 0; undo < bit; ++undo) {
                    if (started & (1u << undo)) {
                        --gCounts[undo];
                        if (gCounts[undo] == 0)
                            SDL_QuitSubSystem(1u << undo);
                    }
                }
                return false;
            }
        }
        ++gCounts[bit];
        started |= flag;
    }
    return true;
}

void ReleaseSubsystem(uint32_t flags)
{
    std::lock_guard lock(gMutex);
    for (int bit = 0; bit < 32; ++bit) {
        const uint32_t flag = 1u << bit;
        if (!(flags & flag) || gCounts[bit] == 0)
            continue;
        --gCounts[bit];
        if (gCounts[bit] == 0)
            SDL_QuitSubSystem(flag);
    }
}

bool IsVideoRunning() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }

} // namespace Platform::Sdl
