/*
 * Keeps the engine's widgets in a name-ordered map with a hash index beside it, makes them through
 * registered class factories and removes them through deferred deletion. Creating, deleting and
 * renaming change map and index together, drop the cached screen widget and only then announce the
 * change to the message hub. Passes that call into widgets across the registry use WalkWidgets;
 * deleting and renaming correct its running frames before an entry leaves, so a callback may
 * change the registry. Layout sets hold plain pointers, so a deletion clears those too. Unloading
 * closes pages first, while the sets they refer to still exist.
 */
#include "engine/layout/hxLayoutManager.h"

#include <cstring>
#include <vector>

#include "engine/core/hxEditorMessage.h"
#include "engine/hxEngine.h"
#include "engine/widgets/hxScreen.h"
#include "engine/widgets/hxWidget.h"
#include "framework/GlimAppBase.h"
#include "framework/widgets/Widget.h"
#include "framework/widgets/WidgetManager.h"
#include "platform/system/Module.h"
#include "platform/system/Trace.h"
#include "storage/Common.h"

hxLayoutManager* g_pLayoutManager = nullptr;

namespace {

std::map<std::string, hxWidgetFactory, std::less<>>& WidgetClasses()
{
    // A function-local static is built on first use, so a registration running during static
    // initialisation finds the table ready.
    static std::map<std::string, hxWidgetFactory, std::less<>> classes;
    return classes;
}

} // namespace

void hxRegisterWidgetClass(const char* className, hxWidgetFactory factory)
{
    if (className == nullptr || factory == nullptr)
        return;
    WidgetClasses().try_emplace(className, factory);
}

bool hxIsWidgetClass(const char* className)
{
    return className != nullptr && WidgetClasses().find(std::string_view(className)) != WidgetClasses().end();
}

std::vector<std::string> hxListWidgetClasses()
{
    std::vector<std::string> names;
    for (const auto& entry : WidgetClasses())
        names.push_back(entry.first);
    return names;
}

void hxForgetWidgetClasses()
{
    // This frees the key strings that hxWidgetCreateInfo::className points to, so a pointer kept
    // from there must not be read afterwards.
    WidgetClasses().clear();
}

void hxSetLayoutSetProperty(hxLayoutSet* set, const char* property, const char* text, int flags)
{
    if (set == nullptr)
        return;
    // A setter may change the set (a report reaching the editor); walk a
    // copy. A widget deleted meanwhile still lives until the next update.
    const std::vector<hxWidget*> widgets(set->begin(), set->end());
    for (hxWidget* widget : widgets) {
        if (widget != nullptr)
            widget->SetProperty(property, text, flags);
    }
}

hxLayoutManager::hxLayoutManager(Glim::GlimAppBase* app)
    : m_pApp(app)
{
    // The rectangles start value-initialised; this puts the default in each. m_pApp is already
    // set, as SetLayerRect reads it.
    ResetLayers();
}

hxLayoutManager::~hxLayoutManager()
{
    ClosePages();
    const Glim::HoverBatch hover(m_pApp != nullptr ? m_pApp->GetWidgetManager() : nullptr);
    WalkWidgets([this](const std::string& name, hxWidget*) {
        DeleteWidget(name.c_str());
        return 0;
    });
}

template <class Visit>
int hxLayoutManager::WalkWidgets(Visit visit)
{
    // The frame lives on this call's stack, and a nested walk pushes its own. Leave pops it on
    // every way out, including the early return and an exception.
    WalkFrame frame;
    m_WalkFrames.push_back(&frame);
    struct Leave {
        std::vector<WalkFrame*>& frames;
        ~Leave() { frames.pop_back(); }
    } leave{m_WalkFrames};

    // Map iterators survive insertions; only the erasure of the visited
    // entry moves the walk, which then goes on above the erased name.
    auto it = m_Widgets.begin();
    while (it != m_Widgets.end()) {
        frame.current = it;
        frame.erased = false;
        if (int answer = visit(it->first, it->second))
            return answer;
        // With names A, B and C, deleting B while it is visited resumes at C, even if the callback
        // made a new B. A widget renamed from B to D is met again under D.
        if (frame.erased)
            it = m_Widgets.upper_bound(frame.erasedName);
        else
            ++it;
    }
    return 0;
}

void hxLayoutManager::ForgetWalkPosition(WidgetMap::iterator entry)
{
    // Nested walks can stand on the same entry, so every frame is checked. The erased flag is
    // tested first because the iterator of such a frame is no longer valid to compare.
    for (WalkFrame* frame : m_WalkFrames) {
        if (!frame->erased && frame->current == entry) {
            frame->erasedName = entry->first;
            frame->erased = true;
        }
    }
}

hxWidget* hxLayoutManager::FindWidget(const char* name)
{
    if (name == nullptr)
        return nullptr;
    auto it = m_WidgetIndex.find(std::string_view(name));
    return it == m_WidgetIndex.end() ? nullptr : it->second;
}

hxScreen* hxLayoutManager::GetScreenWidget()
{
    // The flag is separate from the pointer so that a null result, from no such widget or one of
    // another type, is remembered too.
    if (!m_bScreenKnown) {
        m_pScreen = dynamic_cast<hxScreen*>(FindWidget("Screen"));
        m_bScreenKnown = true;
    }
    return m_pScreen;
}

hxWidget* hxLayoutManager::FindWidgetContaining(const char* text)
{
    if (text == nullptr)
        return nullptr;
    for (const auto& [name, widget] : m_Widgets) {
        // An empty text is found in every name, so it yields the first widget of the registry.
        if (name.find(text) != std::string::npos)
            return widget;
    }
    return nullptr;
}

hxWidget* hxLayoutManager::CreateWidget(const char* className, const char* name, hxWidget* parent,
                                        const char* layoutPath)
{
    if (className == nullptr || name == nullptr)
        return nullptr;
    auto classIt = WidgetClasses().find(std::string_view(className));
    if (classIt == WidgetClasses().end()) {
        Platform::RecordMiss("class", className);
        return nullptr;
    }
    if (m_Widgets.find(std::string_view(name)) != m_Widgets.end()) {
        Glim::DebugPrintf("CreateWidget: the name \"%s\" is taken; no %s made\n", name, className);
        return nullptr;
    }
    if (parent == nullptr)
        parent = FindWidget("Screen");

    // A private copy, because the factory may run code that frees the string `name` points to.
    const std::string ownName(name);
    const hxWidgetCreateInfo info{ownName.c_str(), parent, classIt->first.c_str(),
                                  layoutPath != nullptr ? layoutPath : ""};
    // The unique_ptr owns the new widget until it is registered, so the return below destroys it.
    std::unique_ptr<hxWidget> created = classIt->second(&info);
    // A factory may itself have registered the name (through a nested create).
    if (!created || m_Widgets.find(ownName) != m_Widgets.end())
        return nullptr;

    Glim::Widget* glim = created->GetGlimWidget();
    if (parent != nullptr)
        parent->GetGlimWidget()->AddChild(glim);
    else if (m_pApp != nullptr)
        m_pApp->GetWidgetManager()->AddChild(glim);

    hxWidget* widget = created.release();
    const auto entry = m_Widgets.emplace(ownName, widget).first;
    // The key must view the map's own string, not ownName, which dies when this function returns.
    m_WidgetIndex.emplace(entry->first, widget);
    IndexChanged();
    widget->SetName(ownName);

    // Sent last, so a receiver already finds the widget named, registered and attached.
    hxMsgWidgetCreated message;
    message.widget = widget;
    hxSendMessage(&message, hxDeliverEveryone, nullptr);
    return widget;
}

void hxLayoutManager::DeleteWidget(const char* name)
{
    if (name == nullptr)
        return;
    auto it = m_Widgets.find(std::string_view(name));
    if (it == m_Widgets.end()) {
        Platform::RecordMiss("widget", name);
        return;
    }
    // `name` may be the registry's own key: it is not read after the erase.
    hxWidget* widget = it->second;
    // The order matters: walks copy the name and the index drops its view while the map's key
    // still exists, and the erase then frees that key.
    ForgetWalkPosition(it);
    m_WidgetIndex.erase(std::string_view(it->first));
    IndexChanged();
    m_Widgets.erase(it);
    for (auto& [path, set] : m_LayoutSets)
        set.erase(widget);

    Glim::Widget* glim = widget->GetGlimWidget();
    // Children that outlive their parent must not point at it: they leave
    // the tree and become roots until they are deleted themselves.
    std::vector<Glim::Widget*> children(glim->GetChildren().begin(), glim->GetChildren().end());
    // Walks a copy, since RemoveChild changes the list. Children that are not engine widgets, or
    // that name another engine parent, stay attached to the deleted widget.
    for (Glim::Widget* child : children) {
        hxWidget* engineChild = dynamic_cast<hxWidget*>(child);
        if (engineChild != nullptr && engineChild->GetParent() == widget) {
            glim->RemoveChild(child);
            engineChild->SetParent(nullptr);
        }
    }
    if (glim->m_pParent != nullptr)
        glim->m_pParent->RemoveChild(glim);
    widget->SetParent(nullptr);
    DestroyWidget(widget);

    // By now FindWidget no longer finds the widget, and the message is sent without saying which
    // one it was.
    hxMsgWidgetDeleted message;
    hxSendMessage(&message, hxDeliverEveryone, nullptr);
}

void hxLayoutManager::DestroyWidget(hxWidget* widget)
{
    // Takes over the ownership the registry held. With an application the object outlives this
    // call; without one it is destroyed on return, so the callers' pointer is then dead.
    std::unique_ptr<Glim::Widget> object(widget->GetGlimWidget());
    if (m_pApp != nullptr)
        m_pApp->DeferDelete(std::move(object));
}

void hxLayoutManager::RenameWidget(const char* oldName, const char* newName)
{
    if (oldName == nullptr || newName == nullptr)
        return;
    auto it = m_Widgets.find(std::string_view(oldName));
    if (it == m_Widgets.end()) {
        Platform::RecordMiss("widget", oldName);
        return;
    }
    // A rename to the same name also ends here, since the widget's own entry is found.
    if (m_Widgets.find(std::string_view(newName)) != m_Widgets.end())
        return;
    ForgetWalkPosition(it);
    m_WidgetIndex.erase(std::string_view(it->first));
    // Extracting the node keeps the widget's entry and changes only its key. The index views that
    // key, so its entry is removed before the change and added again after it.
    auto node = m_Widgets.extract(it);
    node.key() = newName;
    hxWidget* widget = node.mapped();
    const auto entry = m_Widgets.insert(std::move(node)).position;
    m_WidgetIndex.emplace(entry->first, widget);
    IndexChanged();
    widget->SetName(newName);

    hxMsgWidgetRenamed message;
    hxSendMessage(&message, hxDeliverEveryone, nullptr);
}

void hxLayoutManager::DetachWidget(std::string name)
{
    hxWidget* widget = FindWidget(name.c_str());
    if (widget == nullptr) {
        Platform::RecordMiss("widget", name);
        return;
    }
    // Once out of the sets, the widget survives UnloadLayout of its file, while UnloadAll still
    // deletes it unless its class is "Screen".
    for (auto& [path, set] : m_LayoutSets)
        set.erase(widget);
}

std::string hxLayoutManager::FindLayoutOfWidget(std::string name)
{
    for (const auto& [path, set] : m_LayoutSets) {
        for (hxWidget* widget : set) {
            if (widget != nullptr && widget->GetName() == name)
                return path;
        }
    }
    return std::string();
}

void hxLayoutManager::PreloadAll()
{
    WalkWidgets([](const std::string&, hxWidget* widget) {
        widget->RefreshVideoTexture();
        return 0;
    });
}

void hxLayoutManager::ApplyAllPositions()
{
    WalkWidgets([](const std::string&, hxWidget* widget) {
        widget->ApplyPosition();
        return 0;
    });
}

hxLayoutSet* hxLayoutManager::GetLayoutSet(const char* path)
{
    if (path == nullptr)
        return nullptr;
    auto it = m_LayoutSets.find(std::string_view(path));
    // The pointer stays valid while other sets come and go, until this set itself is erased.
    return it == m_LayoutSets.end() ? nullptr : &it->second;
}

uint64_t hxLayoutManager::GetLoadSerial(std::string_view path) const
{
    const auto found = m_LoadSerials.find(path);
    return found != m_LoadSerials.end() ? found->second : 0;
}

hxLayoutSet& hxLayoutManager::OpenLayoutSet(const std::string& path)
{
    return m_LayoutSets[path];
}

void hxLayoutManager::UnloadLayout(const char* path)
{
    hxLayoutSet* set = GetLayoutSet(path);
    if (set == nullptr)
        return;
    ClosePage(set);
    // The widgets leave one by one; what lies under the mouse afterwards is
    // looked for once.
    const Glim::HoverBatch hover(m_pApp != nullptr ? m_pApp->GetWidgetManager() : nullptr);
    // Names are gathered first because DeleteWidget erases from this very set, which would break a
    // loop over it. They also allow a fresh lookup, where a kept pointer could be stale.
    std::vector<std::string> names;
    names.reserve(set->size());
    for (hxWidget* widget : *set)
        names.push_back(widget->GetName());
    for (const std::string& name : names) {
        // A notification may have deleted it already.
        if (FindWidget(name.c_str()) != nullptr)
            DeleteWidget(name.c_str());
    }
    // Looked up again, since a receiver of the deletion messages may have unloaded this layout
    // already.
    auto it = m_LayoutSets.find(std::string_view(path));
    if (it != m_LayoutSets.end())
        m_LayoutSets.erase(it);
}

void hxLayoutManager::UnloadAll()
{
    ClosePages();
    const Glim::HoverBatch hover(m_pApp != nullptr ? m_pApp->GetWidgetManager() : nullptr);
    // Position 0 gives fraction 0, which brings every horizontal offset back to zero. The vertical
    // offsets in m_fLayerY are not touched.
    ScrollLayers(0.0f);
    WalkWidgets([this](const std::string& name, hxWidget* widget) {
        // The test is on the class, not the name, so a widget of class "Screen" survives under any
        // name.
        if (std::strcmp(widget->GetClassName(), "Screen") != 0)
            DeleteWidget(name.c_str());
        return 0;
    });
    ResetLayers();
    if (!m_bEditorMode) {
        if (hxGameHooks* game = hxGetGameHooks()) {
            game->HintLeaveSkipMode();
            game->InventoryLayoutsCleared();
            game->InGameMenuLayoutsCleared();
        }
    }
    // Deletions have already emptied the sets of everything but surviving "Screen" widgets; this
    // drops the sets themselves.
    m_LayoutSets.clear();
    if (hxAnimationHooks* animations = hxGetAnimationHooks())
        animations->ClearAll();
}

int hxLayoutManager::DeliverToWidgets(hxEditorMessage* message, int flags, const char* widgetName)
{
    // The registry's own notifications are for the editor: widgets ignore
    // them, and a layout's load would otherwise announce each new widget to
    // every widget there is.
    if (message->code == hxMsg_WidgetCreated || message->code == hxMsg_WidgetDeleted ||
        message->code == hxMsg_WidgetRenamed)
        return 0;
    // With neither group flag set, one hash lookup replaces a walk over the whole registry.
    if ((flags & (hxDeliverSelected | hxDeliverAllWidgets)) == 0) {
        // Only the named widget can receive it.
        if ((flags & hxDeliverNamed) == 0 || widgetName == nullptr)
            return 0;
        hxWidget* widget = FindWidget(widgetName);
        return widget != nullptr ? widget->HandleEditorCommand(message, flags, widgetName) : 0;
    }
    return WalkWidgets([&](const std::string& name, hxWidget* widget) {
        // The flags add up: selected and named together reach every selected widget and the named
        // one, each once. The first non-zero answer ends the walk, so later names do not get the
        // message.
        const bool receives = (flags & hxDeliverAllWidgets) != 0 ||
                              ((flags & hxDeliverSelected) != 0 && widget->IsEditorSelected()) ||
                              ((flags & hxDeliverNamed) != 0 && widgetName != nullptr && name == widgetName);
        return receives ? widget->HandleEditorCommand(message, flags, widgetName) : 0;
    });
}
