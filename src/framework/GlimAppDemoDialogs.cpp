// The two playback dialogs, "Jump To Time" and "Marker List", made of the
// framework's own dialog, edit and list widgets. Both are modal: a nested
// loop pumps input and draws, but runs no update, so the recording stands
// still while the player decides. Main thread.

#include "framework/GlimAppBase.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "framework/widgets/Dialog.h"
#include "framework/widgets/EditWidget.h"
#include "framework/widgets/ListWidget.h"
#include "framework/widgets/WidgetManager.h"
#include "graphics/fonts/Font.h"
#include "platform/system/Clock.h"
#include "platform/system/Registry.h"
#include "platform/window/WindowMessages.h"
#include "storage/Common.h"

namespace Glim {

namespace {

// Negative, so that neither replaces a dialog the game shows under its own id.
constexpr int kJumpToTimeDialogId = -101;
constexpr int kMarkerListDialogId = -102;

// The dialogs were laid out in the dialog units of an 8-point face: about
// 1.5 pixels across and 1.6 down.
constexpr int UnitsToPixelsX(int units) { return units * 3 / 2; }
constexpr int UnitsToPixelsY(int units) { return units * 13 / 8; }

constexpr const char* kJumpTimeValueName = "DemoJumpTime";
constexpr size_t kJumpTimeValueLimit = 1000;  // bytes of the stored text read back
constexpr size_t kJumpTimeTextLimit = 500;    // characters of the typed text taken

// Larger times all lie before the start of any recording; the cap keeps the
// arithmetic on absurd input defined.
constexpr int64_t kSecondsLimit = std::numeric_limits<int32_t>::max();

// The list sits this far inside the dialog's content area on every side.
constexpr int kListMargin = 10;

// HKCU\SOFTWARE\<registry key>. None with the empty key: the value would
// otherwise land directly under SOFTWARE, among other programs' keys.
std::optional<std::string> JumpTimeKey(const std::string& registryKey)
{
    if (registryKey.empty())
        return std::nullopt;
    return ApplicationRegistryKey(registryKey);
}

// The text the player typed last time; empty when there is none.
std::string ReadJumpTime(const std::string& registryKey)
{
    std::optional<std::string> key = JumpTimeKey(registryKey);
    if (!key)
        return {};
    std::optional<Platform::RegistryValue> value =
        Platform::Registry::Open()->ReadValue(Platform::RegistryRoot::CurrentUser, *key, kJumpTimeValueName);
    // Like the system's query into a buffer of the limit's size: a longer
    // value is not read at all.
    if (!value || (value->type != Platform::REG_SZ && value->type != Platform::REG_EXPAND_SZ) ||
        value->data.size() > kJumpTimeValueLimit)
        return {};
    std::string text(value->data.begin(), value->data.end());
    text.resize(std::min(text.find('\0'), text.size()));
    return text;
}

void StoreJumpTime(const std::string& registryKey, const std::string& text)
{
    std::optional<std::string> key = JumpTimeKey(registryKey);
    if (!key)
        return;
    std::unique_ptr<Platform::Registry> registry = Platform::Registry::Open();
    // Kept only where the application's key is already there; the dialog
    // does not make one.
    if (registry->KeyExists(Platform::RegistryRoot::CurrentUser, *key))
        (void)registry->WriteString(Platform::RegistryRoot::CurrentUser, *key, kJumpTimeValueName, text);
}

// One field read as atoi reads it (blanks, a sign, digits; whatever follows
// is ignored, no digits is 0), saturating instead of overflowing.
int64_t ReadTimeField(std::string_view field)
{
    size_t at = 0;
    while (at < field.size() && (field[at] == ' ' || (field[at] >= '\t' && field[at] <= '\r')))
        ++at;
    bool negative = false;
    if (at < field.size() && (field[at] == '+' || field[at] == '-'))
        negative = field[at++] == '-';
    int64_t value = 0;
    for (; at < field.size() && field[at] >= '0' && field[at] <= '9'; ++at)
        value = std::min<int64_t>(value * 10 + (field[at] - '0'), kSecondsLimit);
    return negative ? -value : value;
}

// "1:30" is 90 seconds: every ':' multiplies what stands before it by 60.
int64_t FoldSeconds(std::string_view text)
{
    int64_t seconds = 0;
    size_t start = 0;
    for (;;) {
        size_t colon = text.find(':', start);
        std::string_view field = text.substr(start, colon == std::string_view::npos ? colon : colon - start);
        seconds = std::clamp(seconds * 60 + ReadTimeField(field), -kSecondsLimit, kSecondsLimit);
        if (colon == std::string_view::npos)
            return seconds;
        start = colon + 1;
    }
}

// Times count back from the end of the recording; one second more, so that
// the jump lands just before the moment asked for.
int JumpTarget(int totalUpdates, int64_t seconds, int updatePeriod)
{
    int64_t updates = (seconds + 1) * 1000 / std::max(updatePeriod, 1);
    return static_cast<int>(std::clamp<int64_t>(totalUpdates - updates, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// "name (hh:mm:ss)" with the time left from the marker to the end.
std::string MarkerLabel(const std::string& name, int totalUpdates, int markerUpdate, int updatePeriod)
{
    // The name comes from the file; it is never copied into a fixed buffer.
    return name + " (" + FormatElapsedTime((static_cast<int64_t>(totalUpdates) - markerUpdate) * updatePeriod) + ")";
}

// What the playback dialogs share: none of their buttons reaches the
// application's button handlers (the game would take them for its own),
// Escape closes without a jump, and they lie centred on the logical screen.
class DemoDialog : public Dialog {
public:
    DemoDialog(int id, std::string caption, std::string footer, int buttonMode)
        : Dialog(id, true, std::move(caption), "", std::move(footer), buttonMode)
    {
        m_pDialogListener = nullptr;
    }

    void KeyDown(int keyCode) override
    {
        if (keyCode == Platform::VK_ESCAPE)
            m_bDone = true;
        else
            Dialog::KeyDown(keyCode);
    }

    bool m_bDone = false;

protected:
    // Sizes the dialog around content of the given size below the header
    // and above the buttons, centred on the screen; returns where the
    // content goes within the dialog. Makes the stock fonts on the way.
    Point Layout(int screenWidth, int screenHeight, int contentWidth, int contentHeight)
    {
        const int left = m_BackgroundInsets.m_iLeft + m_ContentInsets.m_iLeft;
        const int width = contentWidth + left + m_ContentInsets.m_iRight + m_BackgroundInsets.m_iRight;
        const int height = GetPreferredHeight(width) + m_iSpaceAfterHeader + contentHeight;
        ResizeWithButtons(std::max(0, (screenWidth - width) / 2), std::max(0, (screenHeight - height) / 2), width,
                          height);
        const int top = m_BackgroundInsets.m_iTop + m_ContentInsets.m_iTop + m_pHeaderFont->GetHeight() -
                        m_pHeaderFont->GetAscentPadding() + m_iSpaceAfterHeader;
        return Point{left, top};
    }
};

class JumpToTimeDialog final : public DemoDialog, public EditListener {
public:
    JumpToTimeDialog(int screenWidth, int screenHeight, std::string_view text)
        : DemoDialog(kJumpToTimeDialogId, "Jump To Time", "", kDialogButtonsOkCancel), m_Field(this)
    {
        m_pFirstButton->m_sLabel = "Ok";
        m_pSecondButton->m_sLabel = "Cancel";
        const int fieldWidth = UnitsToPixelsX(190);
        const int fieldHeight = UnitsToPixelsY(15);
        m_iButtonHeight = fieldHeight;
        m_iButtonSpacing = UnitsToPixelsX(10);
        m_iButtonSidePadding = (fieldWidth - 2 * UnitsToPixelsX(60) - m_iButtonSpacing) / 2;
        const Point at = Layout(screenWidth, screenHeight, fieldWidth, fieldHeight);
        m_Field.Resize(static_cast<float>(at.mX), static_cast<float>(at.mY), fieldWidth, fieldHeight);
        m_Field.SetText(text, true);  // all of it selected: typing replaces it
        AddChild(&m_Field);
    }
    ~JumpToTimeDialog() override { RemoveChild(&m_Field); }

    void ButtonClicked(int id) override
    {
        if (id == kDialogFirstButtonId)
            Accept(m_Field.m_sText);
        else if (id == kDialogSecondButtonId)
            m_bDone = true;
    }
    void EditTextEntered(int, const std::string& text) override { Accept(text); }
    bool AcceptsKey(int, int keyCode) override
    {
        // The field has no use for Escape; it cancels the dialog as it does
        // with the focus anywhere else.
        if (keyCode == Platform::VK_ESCAPE)
            m_bDone = true;
        return keyCode != Platform::VK_ESCAPE;
    }

    EditWidget m_Field;
    // Set by Ok; a dialog closed any other way jumps nowhere.
    std::optional<std::string> m_Entered;

private:
    void Accept(const std::string& text)
    {
        if (m_bDone)
            return;
        m_Entered = text.substr(0, kJumpTimeTextLimit);
        m_bDone = true;
    }
};

// Keeps the list's scroll position for the mouse wheel: the stock controls
// have no drawn scroll bar.
class WheelScroller final : public ListScrollBar {
public:
    explicit WheelScroller(ListWidget& list) : m_List(list) {}

    void SetRange(double rows) override
    {
        m_dRange = rows;
        SetPosition(m_dPosition);
    }
    void SetPageLength(double rows) override
    {
        m_dPage = rows;
        SetPosition(m_dPosition);
    }
    void SetPosition(double position) override
    {
        m_dPosition = std::clamp(position, 0.0, std::max(0.0, m_dRange - m_dPage));
        m_List.ScrollPositionChanged(0, m_dPosition);
    }
    double GetPosition() const override { return m_dPosition; }

private:
    ListWidget& m_List;
    double m_dRange = 0;
    double m_dPage = 0;
    double m_dPosition = 0;
};

class MarkerListDialog final : public DemoDialog, public ListListener {
public:
    MarkerListDialog(int screenWidth, int screenHeight)
        : DemoDialog(kMarkerListDialogId, "Marker List", "Close", kDialogButtonFooter), m_Scroller(m_List)
    {
        const int listWidth = UnitsToPixelsX(200) - 2 * kListMargin;
        const int listHeight = UnitsToPixelsY(200) - 2 * kListMargin;
        const Point at = Layout(screenWidth, screenHeight, listWidth, listHeight);
        // The dialog's own body font, made by the layout; the dialog
        // outlives its list.
        m_List.m_pFont = m_pBodyFont.get();
        m_List.m_pListListener = this;
        m_List.m_pScrollBar = &m_Scroller;
        m_List.Resize(static_cast<float>(at.mX), static_cast<float>(at.mY), listWidth, listHeight);
        AddChild(&m_List);
    }
    ~MarkerListDialog() override { RemoveChild(&m_List); }

    void AddMarker(const std::string& label, int update)
    {
        m_List.AddLine(label, false);
        m_aUpdates.push_back(update);
    }

    void ButtonClicked(int id) override
    {
        if (id == kDialogFirstButtonId)
            m_bDone = true;
    }
    // The dialog keeps the focus, so the wheel comes here.
    void MouseWheel(int steps) override { m_List.MouseWheel(steps); }
    void ListRowClicked(int, int row, int clickCount) override
    {
        if (row < 0 || static_cast<size_t>(row) >= m_aUpdates.size())
            return;
        if (clickCount < 2) {
            m_List.SelectLine(row);
            return;
        }
        m_Chosen = m_aUpdates[static_cast<size_t>(row)];
        m_bDone = true;
    }

    ListWidget m_List;
    // The update count of the marker double-clicked.
    std::optional<int> m_Chosen;

private:
    WheelScroller m_Scroller;
    std::vector<int> m_aUpdates;  // one per row
};

// Shows the dialog and turns input and drawing until it is done or the
// application shuts down. No update runs, so the update count stays, and
// each turn takes one update period.
void RunDemoDialog(GlimAppBase& app, std::unique_ptr<DemoDialog> owned, Widget* focus)
{
    DemoDialog* dialog = owned.get();
    app.AddDialog(std::move(owned));
    app.m_pDemoDialog = dialog;
    app.GetWidgetManager()->SetFocus(focus);
    for (;;) {
        app.PumpWindowMessages();
        while (app.ProcessQueuedInput()) {
        }
        if (dialog->m_bDone || app.m_bShutdown)
            return;
        app.DrawFrame();
        Platform::SleepMilliseconds(static_cast<uint32_t>(std::max(app.m_iUpdatePeriod, 1)));
    }
}

void CloseDemoDialog(GlimAppBase& app)
{
    app.RemoveDialog(app.m_pDemoDialog);
    app.m_pDemoDialog = nullptr;
    // The time the dialog was up is not owed to the recording.
    app.ResetTiming();
}

// One playback dialog at a time, and only with a display to show it on.
bool CanShowDemoDialog(GlimAppBase& app)
{
    return app.m_pDemoDialog == nullptr && app.GetDDInterface() != nullptr && app.GetWidgetManager() != nullptr;
}

}  // namespace

int GlimAppBase::ShowJumpToTimeDialog()
{
    if (!CanShowDemoDialog(*this))
        return 0;
    auto owned = std::make_unique<JumpToTimeDialog>(m_iWidth, m_iHeight, ReadJumpTime(m_sRegistryKey));
    JumpToTimeDialog& dialog = *owned;
    RunDemoDialog(*this, std::move(owned), &dialog.m_Field);
    const std::optional<std::string> entered = dialog.m_Entered;
    CloseDemoDialog(*this);
    if (entered) {
        StoreJumpTime(m_sRegistryKey, *entered);
        m_iDemoJumpTarget = JumpTarget(m_iDemoTotalUpdates, FoldSeconds(*entered), m_iUpdatePeriod);
    }
    return 0;
}

int GlimAppBase::ShowMarkerListDialog()
{
    if (!CanShowDemoDialog(*this))
        return 0;
    auto owned = std::make_unique<MarkerListDialog>(m_iWidth, m_iHeight);
    MarkerListDialog& dialog = *owned;
    // Only the markers still ahead: playback cannot go back.
    for (const DemoMarker& marker : m_DemoMarkers) {
        if (marker.m_iUpdate > m_iUpdateCount)
            dialog.AddMarker(MarkerLabel(marker.m_sName, m_iDemoTotalUpdates, marker.m_iUpdate, m_iUpdatePeriod),
                             marker.m_iUpdate);
    }
    RunDemoDialog(*this, std::move(owned), &dialog);
    const std::optional<int> chosen = dialog.m_Chosen;
    CloseDemoDialog(*this);
    if (chosen && *chosen > m_iUpdateCount)
        m_iDemoJumpTarget = *chosen;
    return 0;
}

void GlimAppBase::ShowPendingDemoDialog()
{
    int pending = m_iPendingDemoDialog;
    m_iPendingDemoDialog = 0;
    if (pending == 1)
        ShowJumpToTimeDialog();
    else if (pending == 2)
        ShowMarkerListDialog();
}

}  // namespace Glim
