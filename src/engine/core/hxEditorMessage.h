/*
 * Defines the message codes and one plain struct for each, which the hub hands from receiver to
 * receiver by base pointer. Each constructor sets the code that belongs to its struct, and this
 * pairing is what makes a receiver's static_cast correct. Codes with the same payload share a
 * template, so they still get distinct types. Fields of type const char* are borrowed from the
 * sender and last only for the call, while std::string fields are the record's own. Results come
 * back as the hub's return value, as further messages, or written into the record.
 */
#pragma once

// The one record type that carries every command and notification between
// the layout manager, the editor module, the animation manager and the
// widgets. Each code has its own record, derived from hxEditorMessage so that
// the hub passes one pointer type; a receiver switches on `code` and casts to
// the record of that code. Records live on the sender's stack for the call;
// no receiver keeps one. Texts are owned strings, so no payload is cut.

#include <cstdint>
#include <string>

class hxWidget;

// The values are spelled out because the editor is a separately loaded module that must agree on
// the same numbers. Renumbering a code would make the two sides cast a record to the wrong struct,
// so a new code should take an unused number.
enum hxEditorCode : int {
    hxMsg_CreateWidget = 1,
    hxMsg_ListClasses = 2,
    hxMsg_WidgetClass = 3,
    hxMsg_ReportInRect = 4,
    hxMsg_MoveBy = 5,
    hxMsg_MouseDown = 6,
    hxMsg_MouseUp = 7,
    hxMsg_MouseDrag = 8,
    hxMsg_Selected = 9,
    hxMsg_Deselected = 10,
    hxMsg_Select = 11,
    hxMsg_PropertyInfo = 12,
    hxMsg_ReportProperties = 13,
    hxMsg_SetProperty = 14,
    hxMsg_PropertyChanged = 15,
    hxMsg_RecordMode = 16,
    hxMsg_GotoFrame = 17,
    hxMsg_Tick = 18,
    hxMsg_ReportSelf = 19,
    hxMsg_WidgetInfo = 20,
    hxMsg_WidgetCreated = 21,
    hxMsg_SaveAnimation = 22,
    hxMsg_LoadAnimation = 23,
    hxMsg_SaveLayout = 24,
    hxMsg_LoadLayout = 25,
    hxMsg_WidgetDeleted = 26,
    hxMsg_RenameWidget = 27,
    hxMsg_DeleteSelf = 28,
    hxMsg_WidgetRenamed = 29,
    hxMsg_DeleteKeys = 30,
    hxMsg_AnimationChanged = 31,
    hxMsg_UnloadAll = 32,
    hxMsg_NewAnimation = 33,
    hxMsg_SelectionDisplay = 34,
    hxMsg_InsertFrames = 35,
    hxMsg_RemoveFrames = 36,
    hxMsg_SetController = 37,
    hxMsg_SetHold = 38,
    hxMsg_ClearHold = 39,
    hxMsg_AnimationRanges = 40,
    hxMsg_SetRanges = 41,
    hxMsg_SetHidden = 42,
    hxMsg_SetFrozen = 43,
    hxMsg_Key = 44,
    hxMsg_ListKeys = 45,
    hxMsg_KeyInfo = 46,
    hxMsg_SelectKeys = 47,
    hxMsg_MoveKeys = 48,
    hxMsg_ScrollLayers = 49,
    hxMsg_DragDistortion = 50,
    hxMsg_RenameFile = 51,
    hxMsg_QueryInt = 52,
    hxMsg_DescribeAll = 53,
};

// There are no virtual functions, so code is the only sign of the real type. A derived record must
// not be deleted through this base, as its strings would not be destroyed properly.
struct hxEditorMessage {
    int code;

    explicit hxEditorMessage(int c) : code(c) {}
};

// Records with no payload.
template <int Code>
struct hxMsgEmpty : hxEditorMessage {
    // The code is a template argument, so a sender picks it by type: hxMsgDescribeAll always
    // carries 53.
    hxMsgEmpty() : hxEditorMessage(Code) {}
};
using hxMsgListClasses = hxMsgEmpty<hxMsg_ListClasses>;            // 2
using hxMsgReportProperties = hxMsgEmpty<hxMsg_ReportProperties>;  // 13
using hxMsgTick = hxMsgEmpty<hxMsg_Tick>;                          // 18
using hxMsgReportSelf = hxMsgEmpty<hxMsg_ReportSelf>;              // 19
using hxMsgWidgetDeleted = hxMsgEmpty<hxMsg_WidgetDeleted>;        // 26
using hxMsgDeleteSelf = hxMsgEmpty<hxMsg_DeleteSelf>;              // 28
using hxMsgWidgetRenamed = hxMsgEmpty<hxMsg_WidgetRenamed>;        // 29
using hxMsgAnimationChanged = hxMsgEmpty<hxMsg_AnimationChanged>;  // 31
using hxMsgUnloadAll = hxMsgEmpty<hxMsg_UnloadAll>;                // 32
using hxMsgNewAnimation = hxMsgEmpty<hxMsg_NewAnimation>;          // 33
using hxMsgDescribeAll = hxMsgEmpty<hxMsg_DescribeAll>;            // 53

// HandleMessage ignores the request while either pointer is null, which is the default, and also
// when the class is unknown or the name is taken.
struct hxMsgCreateWidget : hxEditorMessage {  // 1
    hxMsgCreateWidget() : hxEditorMessage(hxMsg_CreateWidget) {}
    const char* className = nullptr;
    const char* widgetName = nullptr;
};

// Sent once per class in answer to hxMsg_ListClasses. The name points into the sender's list, so a
// receiver that wants to keep it must copy it.
struct hxMsgWidgetClass : hxEditorMessage {  // 3
    hxMsgWidgetClass() : hxEditorMessage(hxMsg_WidgetClass) {}
    const char* className = nullptr;
};

struct hxMsgReportInRect : hxEditorMessage {  // 4, parent coordinates
    hxMsgReportInRect() : hxEditorMessage(hxMsg_ReportInRect) {}
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

struct hxMsgMoveBy : hxEditorMessage {  // 5
    hxMsgMoveBy() : hxEditorMessage(hxMsg_MoveBy) {}
    int dx = 0;
    int dy = 0;
};

// Press and release have the same payload and differ only in code. The position is given twice, in
// two coordinate systems, so a receiver must pick the pair that fits its own calculation.
template <int Code>
struct hxMsgMouseButton : hxEditorMessage {
    hxMsgMouseButton() : hxEditorMessage(Code) {}
    int x = 0;            // in the parent's coordinates
    int y = 0;
    int button = 0;
    int clickCount = 0;
    bool ctrlDown = false;
    int layoutX = 0;      // in layout coordinates, rounded
    int layoutY = 0;
};
using hxMsgMouseDown = hxMsgMouseButton<hxMsg_MouseDown>;  // 6
using hxMsgMouseUp = hxMsgMouseButton<hxMsg_MouseUp>;      // 7

struct hxMsgMouseDrag : hxEditorMessage {  // 8
    hxMsgMouseDrag() : hxEditorMessage(hxMsg_MouseDrag) {}
    int dx = 0;
    int dy = 0;
    int x = 0;
    int y = 0;
};

template <int Code>
struct hxMsgWidgetName : hxEditorMessage {
    hxMsgWidgetName() : hxEditorMessage(Code) {}
    const char* widgetName = nullptr;
};
using hxMsgSelected = hxMsgWidgetName<hxMsg_Selected>;      // 9
using hxMsgDeselected = hxMsgWidgetName<hxMsg_Deselected>;  // 10

struct hxMsgSelect : hxEditorMessage {  // 11
    hxMsgSelect() : hxEditorMessage(hxMsg_Select) {}
    int mode = 0;  // 0 deselect, 1 select, 2 toggle
};

// The value travels as text whatever its type. The record owns that text, but the property name is
// borrowed.
struct hxMsgPropertyInfo : hxEditorMessage {  // 12
    hxMsgPropertyInfo() : hxEditorMessage(hxMsg_PropertyInfo) {}
    const char* propertyName = nullptr;
    int type = 0;
    std::string value;
};

struct hxMsgSetProperty : hxEditorMessage {  // 14
    hxMsgSetProperty() : hxEditorMessage(hxMsg_SetProperty) {}
    const char* propertyName = nullptr;
    const char* text = nullptr;
    int flags = 0;
};

// Filled by Report in the property setters and sent before the widget stores the new value. An
// integer going from 5 to 7 arrives as type 1 with both numbers as text, so a receiver can undo or
// log the change without asking the widget.
struct hxMsgPropertyChanged : hxEditorMessage {  // 15
    hxMsgPropertyChanged() : hxEditorMessage(hxMsg_PropertyChanged) {}
    int type = 0;  // the report kind of the setter
    const char* widgetName = nullptr;
    // An empty string, not null, when the setter was given an index outside the class's property
    // table.
    const char* propertyName = nullptr;
    std::string oldText;
    std::string newText;
    int flags = 0;
};

struct hxMsgRecordMode : hxEditorMessage {  // 16
    hxMsgRecordMode() : hxEditorMessage(hxMsg_RecordMode) {}
    bool on = false;
};

struct hxMsgGotoFrame : hxEditorMessage {  // 17
    hxMsgGotoFrame() : hxEditorMessage(hxMsg_GotoFrame) {}
    int frame = 0;
    int subframe = 0;
    bool apply = false;
};

struct hxMsgWidgetInfo : hxEditorMessage {  // 20
    hxMsgWidgetInfo() : hxEditorMessage(hxMsg_WidgetInfo) {}
    const char* widgetName = nullptr;
    const char* parentName = nullptr;
    bool selected = false;
    bool hidden = false;
    bool frozen = false;
    // A z-order of 300 arrives as 300 - 256 = 44, so this field alone cannot order widgets whose
    // z-orders pass 255.
    uint8_t zOrder = 0;  // low 8 bits
};

struct hxMsgWidgetCreated : hxEditorMessage {  // 21
    hxMsgWidgetCreated() : hxEditorMessage(hxMsg_WidgetCreated) {}
    // The record does not own the widget. Receivers may delete widgets while handling messages, so
    // the pointer should not be kept.
    hxWidget* widget = nullptr;
};

// Answered 1 when done, 2 when it failed.
template <int Code>
struct hxMsgPath : hxEditorMessage {
    // The path starts empty, and HandleMessage refuses an empty path with answer 2, so a layout
    // record must be filled before it is sent. The two animation codes have no case in
    // HandleMessage and go on to the later receivers.
    hxMsgPath() : hxEditorMessage(Code) {}
    std::string path;
};
using hxMsgSaveAnimation = hxMsgPath<hxMsg_SaveAnimation>;  // 22
using hxMsgLoadAnimation = hxMsgPath<hxMsg_LoadAnimation>;  // 23
using hxMsgSaveLayout = hxMsgPath<hxMsg_SaveLayout>;        // 24
using hxMsgLoadLayout = hxMsgPath<hxMsg_LoadLayout>;        // 25

// HandleMessage answers 0 whether or not the widget was renamed, so the sender cannot learn the
// outcome from the return value.
struct hxMsgRenameWidget : hxEditorMessage {  // 27
    hxMsgRenameWidget() : hxEditorMessage(hxMsg_RenameWidget) {}
    std::string oldName;
    std::string newName;
};

// Six codes share this shape. HandleMessage has no case for them and answers 0, so they travel on
// to the editor's callback and the animation hooks.
template <int Code>
struct hxMsgKeyEdit : hxEditorMessage {
    hxMsgKeyEdit() : hxEditorMessage(Code) {}
    std::string widget;
    std::string property;  // "*" for every property of the widget
    int a = 0;
    int b = 0;
};
using hxMsgDeleteKeys = hxMsgKeyEdit<hxMsg_DeleteKeys>;          // 30
using hxMsgInsertFrames = hxMsgKeyEdit<hxMsg_InsertFrames>;      // 35
using hxMsgRemoveFrames = hxMsgKeyEdit<hxMsg_RemoveFrames>;      // 36
using hxMsgSetController = hxMsgKeyEdit<hxMsg_SetController>;    // 37
using hxMsgSetHold = hxMsgKeyEdit<hxMsg_SetHold>;                // 38
using hxMsgClearHold = hxMsgKeyEdit<hxMsg_ClearHold>;            // 39

struct hxMsgSelectionDisplay : hxEditorMessage {  // 34
    hxMsgSelectionDisplay() : hxEditorMessage(hxMsg_SelectionDisplay) {}
    bool showMotionPath = false;
    int selectionStart = 0;
    int selectionEnd = 0;
};

struct hxMsgAnimationRanges : hxEditorMessage {  // 40
    hxMsgAnimationRanges() : hxEditorMessage(hxMsg_AnimationRanges) {}
    const char* animationName = nullptr;
    int workingStart = 0;
    int workingEnd = 0;
    int totalStart = 0;
    int totalEnd = 0;
};

// The same four bounds as record 40 but without a name, so the record itself does not say which
// animation is meant.
struct hxMsgSetRanges : hxEditorMessage {  // 41
    hxMsgSetRanges() : hxEditorMessage(hxMsg_SetRanges) {}
    int workingStart = 0;
    int workingEnd = 0;
    int totalStart = 0;
    int totalEnd = 0;
};

template <int Code>
struct hxMsgFlag : hxEditorMessage {
    hxMsgFlag() : hxEditorMessage(Code) {}
    uint8_t value = 0;
};
using hxMsgSetHidden = hxMsgFlag<hxMsg_SetHidden>;  // 42
using hxMsgSetFrozen = hxMsgFlag<hxMsg_SetFrozen>;  // 43

struct hxMsgKey : hxEditorMessage {  // 44
    hxMsgKey() : hxEditorMessage(hxMsg_Key) {}
    int key = 0;
    int first = 0;
    int second = 0;
};

struct hxMsgListKeys : hxEditorMessage {  // 45
    hxMsgListKeys() : hxEditorMessage(hxMsg_ListKeys) {}
    std::string widget;
};

struct hxMsgKeyInfo : hxEditorMessage {  // 46
    hxMsgKeyInfo() : hxEditorMessage(hxMsg_KeyInfo) {}
    int frame = 0;
    int keyFlags = 0;
};

struct hxMsgSelectKeys : hxEditorMessage {  // 47
    hxMsgSelectKeys() : hxEditorMessage(hxMsg_SelectKeys) {}
    std::string widget;
    int first = 0;
    int last = 0;
    bool toggle = false;
};

struct hxMsgMoveKeys : hxEditorMessage {  // 48
    hxMsgMoveKeys() : hxEditorMessage(hxMsg_MoveKeys) {}
    int offset = 0;
};

struct hxMsgScrollLayers : hxEditorMessage {  // 49
    hxMsgScrollLayers() : hxEditorMessage(hxMsg_ScrollLayers) {}
    // Multiplied by GetScrollRange() in HandleMessage: with a range of 800, a position of 0.25
    // scrolls the layers to 200.
    float position = 0;  // 0 to 1 of the scroll range
};

struct hxMsgDragDistortion : hxEditorMessage {  // 50, parent coordinates
    hxMsgDragDistortion() : hxEditorMessage(hxMsg_DragDistortion) {}
    int x = 0;
    int y = 0;
};

// Both pointers must be set, since a null one is answered with 2. Unlike the layout save and load
// records, success is answered with 0, so the later receivers see the rename too.
struct hxMsgRenameFile : hxEditorMessage {  // 51
    hxMsgRenameFile() : hxEditorMessage(hxMsg_RenameFile) {}
    const char* oldPath = nullptr;
    const char* newPath = nullptr;
};

struct hxMsgQueryInt : hxEditorMessage {  // 52; the answer is written back
    hxMsgQueryInt() : hxEditorMessage(hxMsg_QueryInt) {}
    const char* propertyName = nullptr;  // the integer property asked for
    // Read by the sender after the hub returns. It stays 0 if no receiver writes it, which looks
    // the same as a property whose value is 0.
    int value = 0;
};
