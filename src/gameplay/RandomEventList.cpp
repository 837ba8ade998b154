/*
 * Keeps a list of timed entries and plays one random sound effect of an entry when its time has
 * come. AddEvent fills the list, ScheduleAll spreads the first firings, and Update, called
 * repeatedly, fires what is due and sets the next time.
 */
#include "gameplay/RandomEventList.h"

#include "audio/SoundEffectManager.h"
#include "gameplay/AppServices.h"
#include "platform/system/GameClock.h"
#include "platform/system/Random.h"

namespace {

// A value from 0 to 1 from the program-wide generator, in single precision.
float NextFraction()
{
    return static_cast<float>(Platform::NextRandom()) * (1.0f / 32767.0f);
}

} // namespace

void TRandomEventList::Clear()
{
    m_Events.clear();
}

void TRandomEventList::AddEvent(const std::string (&names)[3])
{
    t_random_event event;
    event.names.assign(names, names + 3);
    m_Events.push_back(std::move(event));
}

void TRandomEventList::ScheduleAll()
{
    const float now = static_cast<float>(hxGameTime());
    // With the default 6 and 12, no extra delay and a fraction of 0.5, an entry scheduled at 100
    // fires after 109.
    for (t_random_event& event : m_Events)
        event.nextTime = now + event.minInterval + event.extraDelay +
                         NextFraction() * (event.maxInterval - event.minInterval);
}

void TRandomEventList::Update()
{
    const float now = static_cast<float>(hxGameTime());
    for (t_random_event& event : m_Events) {
        if (!(event.nextTime < now) || event.names.empty())
            continue;
        const std::string& name = event.names[static_cast<size_t>(Platform::NextRandom()) % event.names.size()];
        if (TAppServices* app = TAppServices::Get(); app != nullptr && app->SoundEffects() != nullptr)
            app->SoundEffects()->PlaySound(name, false);
        // Counted from now, not from the missed time, so a late update fires an entry once and
        // does not catch up.
        event.nextTime = now + event.minInterval + NextFraction() * (event.maxInterval - event.minInterval);
    }
}
