#pragma once

// Scene 23, a late scene of views only: three close-ups to open and close
// and the way back to scene 22. The body is TLateViewScene's; this
// is its row.

#include "scenes/LateViewScene.h"

class TScreen_23 : public TLateViewScene {
public:
    static constexpr TLateViewRow kRow{
        .info = {
            .state = 44,
            .sourceFile = "Screen_23.cpp",
            .kind = TSceneKind::Main,
            .steps = TEnterSteps::LoopsAfterLoad,
            .element = "Screen_23State",
            .innerElement = "Screen_23State",
            .layout = "screen\\screen_23\\layout.xml",
            .fallback = 27,
            .ambience = 3,
        },
        .closeUps = {{
            {"screen\\screen_23\\zoom_1\\layout.xml", 1, 70, 470, nullptr},
            {"screen\\screen_23\\zoom_2\\layout.xml", 1, 470, 360, nullptr},
            {"screen\\screen_23\\zoom_3\\layout.xml", 1, 600, 550, nullptr},
        }},
        .closeUpCount = 3,
        .deadCartTargets = false,
        .exits = {{{"Target_Back", 43}}},
        .trailers = {{{"screen\\Trailer_23_1", 1231}, {"screen\\Trailer_23_Isadel_2", 1232}}},
    };

    TScreen_23();
};
