/*
 * Loads the editor module and carries out the editor's messages on the layout manager. The loader
 * hands the module the hub function and the address of the callback slot; from then on a message
 * sent through the hub comes to HandleMessage first. HandleMessage checks names and store paths
 * with the two predicates here before it acts on them. A zero answer lets the hub pass the message
 * on, a non-zero one ends the delivery.
 */
#include "engine/core/hxEditorBridge.h"

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "engine/core/hxEditorMessage.h"
#include "engine/layout/hxLayoutManager.h"
#include "engine/widgets/hxWidget.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/Widget.h"
#include "platform/files/Folders.h"
#include "platform/system/Module.h"
#include "storage/Common.h"
#include "storage/GroupFileStore.h"

namespace {

constexpr size_t kNameField = 260;

// The answers of the save and load codes.
constexpr int kAnswerDone = 1;
constexpr int kAnswerFailed = 2;

} // namespace

bool hxIsEditorName(std::string_view name)
{
    // An embedded zero would cut the name short at c_str(), so the name that was checked would
    // differ from the one used.
    return name.size() < kNameField && name.find('\0') == std::string_view::npos;
}

bool hxIsEditorStorePath(std::string_view path)
{
    if (path.empty() || !hxIsEditorName(path) || path.find(':') != std::string_view::npos)
        return false;
    size_t start = 0;
    // The bound includes path.size() so that a trailing separator shows up as an empty last part:
    // "ui/" gives "ui", then start = 3 = size and an empty part, which is refused. "ui/main" ends
    // after "main" with start = 8.
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string_view::npos)
            end = path.size();
        const std::string_view part = path.substr(start, end - start);
        if (part.empty() || part == "." || part == "..")
            return false;
        start = end + 1;
    }
    return true;
}

void hxLoadEditor(Glim::GlimAppBase* app)
{
    hxLoadEditorFrom(app, Platform::GetProgramFolder() + "/editor.so");
}

bool hxHasEditorModule()
{
    // The module is held only by this local and is let go on return; StartEditor is looked up but
    // not called.
    std::unique_ptr<Platform::Module> module = Platform::Module::Load(Platform::GetProgramFolder() + "/editor.so");
    return module != nullptr && module->Find<hxStartEditorFunction>("StartEditor") != nullptr;
}

void hxLoadEditorFrom(Glim::GlimAppBase* app, const std::string& absolutePath)
{
    // Both the module handle and the callback slot are members of the layout manager, so it must
    // exist first.
    if (g_pLayoutManager == nullptr)
        return;
    std::unique_ptr<Platform::Module> module = Platform::Module::Load(absolutePath);
    if (!module) {
        Glim::DebugPrintf("hxLoadEditor: no editor module %s; editing without an editor\n", absolutePath.c_str());
        return;
    }
    auto* start = module->Find<hxStartEditorFunction>("StartEditor");
    if (start == nullptr) {
        Glim::DebugPrintf("hxLoadEditor: %s has no StartEditor; editing without an editor\n", absolutePath.c_str());
        return;
    }
    // The manager takes the module before start runs: the local pointer ends with this function,
    // while the editor's callback is still needed afterwards. The move leaves the Module object
    // where it is, so start stays valid.
    g_pLayoutManager->m_hEditorModule = std::move(module);
    start(app != nullptr ? app->GetMainWindow() : nullptr, &hxSendMessage, &g_pLayoutManager->m_pfnEditorCallback);
}

int hxLayoutManager::HandleMessage(hxEditorMessage* message)
{
    switch (message->code) {
    case hxMsg_CreateWidget: {
        const auto* create = static_cast<const hxMsgCreateWidget*>(message);
        // The null tests come first because building a string_view from a null pointer is
        // undefined. A refused request is dropped without a sign, as the answer is 0 either way.
        if (create->className != nullptr && create->widgetName != nullptr && hxIsEditorName(create->widgetName) &&
            hxIsWidgetClass(create->className) && FindWidget(create->widgetName) == nullptr)
            CreateWidget(create->className, create->widgetName, nullptr, "");
        return 0;
    }
    case hxMsg_ListClasses:
        for (const std::string& name : hxListWidgetClasses()) {
            hxMsgWidgetClass answer;
            answer.className = name.c_str();
            // This call re-enters HandleMessage, which has no case for code 3 and answers 0, so
            // the class name goes on to the editor's callback.
            hxSendMessage(&answer, hxDeliverEveryone, nullptr);
        }
        return 0;
    case hxMsg_SaveLayout: {
        const auto* save = static_cast<const hxMsgSaveLayout*>(message);
        if (!hxIsEditorStorePath(save->path))
            return kAnswerFailed;
        return SaveLayout(save->path.c_str()) ? kAnswerDone : kAnswerFailed;
    }
    case hxMsg_LoadLayout: {
        const auto* load = static_cast<const hxMsgLoadLayout*>(message);
        if (!hxIsEditorStorePath(load->path))
            return kAnswerFailed;
        return LoadLayout(load->path.c_str(), true) ? kAnswerDone : kAnswerFailed;
    }
    case hxMsg_RenameWidget: {
        const auto* rename = static_cast<const hxMsgRenameWidget*>(message);
        // Renaming a widget to its own name does nothing, since the new name is then found in use.
        if (hxIsEditorName(rename->oldName) && hxIsEditorName(rename->newName) &&
            FindWidget(rename->oldName.c_str()) != nullptr && FindWidget(rename->newName.c_str()) == nullptr)
            RenameWidget(rename->oldName.c_str(), rename->newName.c_str());
        return 0;
    }
    case hxMsg_UnloadAll:
        UnloadAll();
        return 0;
    case hxMsg_ScrollLayers:
        ScrollLayers(static_cast<float>(GetScrollRange()) * static_cast<const hxMsgScrollLayers*>(message)->position);
        return 0;
    case hxMsg_RenameFile: {
        const auto* rename = static_cast<const hxMsgRenameFile*>(message);
        if (rename->oldPath == nullptr || rename->newPath == nullptr || !hxIsEditorStorePath(rename->oldPath) ||
            !hxIsEditorStorePath(rename->newPath))
            return kAnswerFailed;
        // A move the disk refused is reported like a refused path.
        return Glim::GroupFileStore::RenameFile(rename->newPath, rename->oldPath) ? 0 : kAnswerFailed;
    }
    case hxMsg_DescribeAll: {
        // By z-order, equal z-orders in name order; each widget is asked
        // directly, and one that went away meanwhile is skipped.
        std::vector<std::pair<int, std::string>> order;
        // Names are copied out first because a widget may delete others while it answers, which
        // would upset a walk over m_Widgets itself.
        order.reserve(m_Widgets.size());
        for (const auto& [name, widget] : m_Widgets)
            order.emplace_back(widget->GetGlimWidget()->m_iZOrder, name);
        std::stable_sort(order.begin(), order.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        for (const auto& [zOrder, name] : order) {
            if (hxWidget* widget = FindWidget(name.c_str())) {
                hxMsgReportSelf ask;
                widget->HandleEditorCommand(&ask, hxDeliverNamed, name.c_str());
            }
        }
        return 0;
    }
    default:
        return 0;
    }
}
