/*
 * Walks one message down a fixed chain of receivers and returns the first non-zero answer; without
 * a message or a layout manager the answer is 0.
 */
#include "engine/core/hxMessageHub.h"

#include "engine/hxEngine.h"
#include "engine/layout/hxLayoutManager.h"

int hxSendMessage(hxEditorMessage* message, int flags, const char* widgetName)
{
    hxLayoutManager* layouts = g_pLayoutManager;
    if (message == nullptr || layouts == nullptr)
        return 0;
    // Gets neither flags nor widgetName, so the layout manager acts on a message whatever its
    // addressing.
    if (int answer = layouts->HandleMessage(message))
        return answer;
    if (layouts->m_pfnEditorCallback != nullptr) {
        if (int answer = layouts->m_pfnEditorCallback(message, flags, widgetName))
            return answer;
    }
    if (hxAnimationHooks* animations = hxGetAnimationHooks()) {
        if (int answer = animations->HandleEditorMessage(message, flags, widgetName))
            return answer;
    }
    return layouts->DeliverToWidgets(message, flags, widgetName);
}
