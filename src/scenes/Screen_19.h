#pragma once

// Scene 19, a late scene of views only: three close-ups to open and close
// and the way back to scene 18. The body is TLateViewScene's; this
// is its row.

#include "scenes/LateViewScene.h"

class TScreen_19 : public TLateViewScene {
public:
    static constexpr TLateViewRow kRow{
        .info = {
            .state = 40,
            .sourceFile = "Screen_19.cpp",
            .kind = TSceneKind::Main,
            .steps = TEnterSteps::LoopsAfterLoad,
            .element = "Screen_19State",
            .innerElement = "Screen_19State",
            .layout = "screen\\screen_19\\layout.xml",
            .fallback = 27,
            .ambience = 3,
        },
        .closeUps = {{
            {"screen\\screen_19\\zoom_1\\layout.xml", 1, 70, 470, nullptr},
            {"screen\\screen_19\\zoom_2\\layout.xml", 1, 470, 360, nullptr},
            {"screen\\screen_19\\zoom_3\\layout.xml", 1, 600, 550, nullptr},
        }},
        .closeUpCount = 3,
        .deadCartTargets = false,
        .exits = {{{"Target_Back", 39}}},
        .trailers = {{{"screen\\Trailer_19_1", 1191}, {"screen\\Trailer_19_Isadel_2", 1192}}},
    };

    TScreen_19();
};
