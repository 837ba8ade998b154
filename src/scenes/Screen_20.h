#pragma once

// Scene 20, a late scene of views only: three close-ups to open and close
// and the way back to scene 18; it also lists a fourth close-up entry and the
// cart targets, which answer nothing. The body is TLateViewScene's; this
// is its row.

#include "scenes/LateViewScene.h"

class TScreen_20 : public TLateViewScene {
public:
    static constexpr TLateViewRow kRow{
        .info = {
            .state = 41,
            .sourceFile = "Screen_20.cpp",
            .kind = TSceneKind::Main,
            .steps = TEnterSteps::LoopsAfterLoad,
            .element = "Screen_20State",
            .innerElement = "Screen_20State",
            .layout = "screen\\screen_20\\layout.xml",
            .fallback = 27,
            .ambience = 3,
        },
        .closeUps = {{
            {"screen\\screen_20\\zoom_1\\layout.xml", 1, 70, 470, nullptr},
            {"screen\\screen_20\\zoom_2\\layout.xml", 1, 470, 360, nullptr},
            {"screen\\screen_20\\zoom_3\\layout.xml", 1, 600, 550, nullptr},
        }},
        .closeUpCount = 3,
        .deadCartTargets = true,
        .exits = {{{"Target_Back", 39}}},
        .trailers = {{{"screen\\Trailer_20_1", 1201}, {"screen\\Trailer_20_Isadel_2", 1202}}},
    };

    TScreen_20();
};
