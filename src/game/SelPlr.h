#pragma once

// The player selection ("screen\SelectPlayer\layout.xml"): the profiles of
// the save folder in the list "PlayersList", and the buttons to choose
// ("SelPlr_OK"), add ("SelPlr_New"), rename ("SelPlr_Edit") or delete
// ("SelPlr_Delete") one. At most four profiles. The names themselves are
// typed in the name entry (TLogin), which hands them back through
// ApplyLoginResult. The list widget holds the names; the dialog keeps no
// copy. Main thread.

#include <string>
#include <vector>

#include "engine/core/ThxFunctor.h"

class TMenu;

namespace Glim {
class ListWidget;
}

class TSelPlr {
public:
    static constexpr const char* kLayout = "screen\\SelectPlayer\\layout.xml";
    static constexpr int kMaxProfiles = 4;

    // `menu` is borrowed. Registers the four button names.
    explicit TSelPlr(TMenu* menu);
    virtual ~TSelPlr();
    TSelPlr(const TSelPlr&) = delete;
    TSelPlr& operator=(const TSelPlr&) = delete;

    virtual void Show();
    virtual void Spare() {}
    void OnOK();
    void OnNew();
    void OnEdit();
    void OnDelete();
    // The "yes" of the delete question.
    void DeleteSelected();
    // Per frame: the 0.3 s fade-in.
    void UpdateFade();
    bool IsOpen() const { return m_bOpen; }

    // Whether a save document of the save folder belongs to that name, in
    // any letter case.
    static bool ProfileExists(const std::string& name);
    // The profile names of the save folder in byte order, each once; names
    // that fail the player-name check are skipped.
    static std::vector<std::string> ListProfiles();
    // The profile `name` names in any letter case, spelt as its files spell
    // it (the same spelling first); "" when the folder holds none.
    static std::string FindProfile(const std::string& name);
    // `name` ("" to keep the current one) becomes the current player and is
    // recorded as the last; his options are read and written back, and the
    // game starts afresh. The end of "SelPlr_OK".
    void TakePlayer(const std::string& name);
    // Mode 1 (rename): the save documents of `oldName` move to `name` and
    // the list line of `oldName` takes the new name. Mode 2 (new player):
    // a line and an empty main-story save document. Others: nothing.
    void ApplyLoginResult(int mode, const std::string& name, const std::string& oldName);

    // Fields, in order.
    bool m_bOpen = false;
    float m_fFadeStart = 0.0f;

private:
    Glim::ListWidget* FindList() const;
    // The selected line's text; "" when no line is selected.
    std::string GetSelectedName() const;

    void OnOKClicked(hxWidgetEvent* event);
    void OnNewClicked(hxWidgetEvent* event);
    void OnEditClicked(hxWidgetEvent* event);
    void OnDeleteClicked(hxWidgetEvent* event);
    void OnDeleteYes(hxWidgetEvent* event);

    TMenu* m_pMenu;
};
