#pragma once

// Scene 24, a late scene of the cart-and-door family: four close-ups, the
// cart, the door and a chronometer shard in close-up 2; its way back leads
// to scene 8. The body is TLateCartScene's; this is its row.

#include "scenes/LateCartScene.h"

class TScreen_24 : public TLateCartScene {
public:
    static constexpr TLateCartRow kRow{
        .info = {
            .state = 45,
            .sourceFile = "Screen_24.cpp",
            .kind = TSceneKind::Main,
            .steps = TEnterSteps::LoopsAfterLoad,
            .element = "Screen_24State",
            .innerElement = "Screen_24State",
            .layout = "screen\\screen_24\\layout.xml",
            .fallback = 27,
            .ambience = 3,
        },
        .closeUps = {{
            {"screen\\screen_24\\zoom_1\\layout.xml", 1, 70, 470, nullptr},
            {"screen\\screen_24\\zoom_2\\layout.xml", 1, 470, 360, nullptr},
            {"screen\\screen_24\\zoom_3\\layout.xml", 1, 600, 550, nullptr},
            {"screen\\screen_24\\zoom_4\\layout.xml", 1, 600, 550, nullptr},
        }},
        .exits = {{{"Target_Back", 21}}},
        .trailers = {{{"screen\\Trailer_24_1", 1241}, {"screen\\Trailer_24_Isadel_2", 1242}}},
        .zoom2Folder = "screen\\screen_24\\zoom_2\\",
    };

    TScreen_24();
};
