#pragma once

// Scene 22, a late scene of views only: two close-ups to open and close
// and the way back to scene 18. The body is TLateViewScene's; this
// is its row.

#include "scenes/LateViewScene.h"

class TScreen_22 : public TLateViewScene {
public:
    static constexpr TLateViewRow kRow{
        .info = {
            .state = 43,
            .sourceFile = "Screen_22.cpp",
            .kind = TSceneKind::Main,
            .steps = TEnterSteps::LoopsAfterLoad,
            .element = "Screen_22State",
            .innerElement = "Screen_22State",
            .layout = "screen\\screen_22\\layout.xml",
            .fallback = 27,
            .ambience = 3,
        },
        .closeUps = {{
            {"screen\\screen_22\\zoom_1\\layout.xml", 1, 70, 470, nullptr},
            {"screen\\screen_22\\zoom_2\\layout.xml", 1, 470, 360, nullptr},
        }},
        .closeUpCount = 2,
        .deadCartTargets = false,
        .exits = {{{"Target_Back", 39}}},
        .trailers = {{{"screen\\Trailer_22_1", 1221}, {"screen\\Trailer_22_Isadel_2", 1222}}},
    };

    TScreen_22();
};
