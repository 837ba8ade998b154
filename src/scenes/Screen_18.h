#pragma once

// Scene 18, a late scene of the cart-and-door family: four close-ups, the
// cart, the door and a chronometer shard in close-up 2; its way back leads
// to scene 13. The body is TLateCartScene's; this is its row.

#include "scenes/LateCartScene.h"

class TScreen_18 : public TLateCartScene {
public:
    static constexpr TLateCartRow kRow{
        .info = {
            .state = 39,
            .sourceFile = "Screen_18.cpp",
            .kind = TSceneKind::Main,
            .steps = TEnterSteps::LoopsAfterLoad,
            .element = "Screen_18State",
            .innerElement = "Screen_18State",
            .layout = "screen\\screen_18\\layout.xml",
            .fallback = 27,
            .ambience = 3,
        },
        .closeUps = {{
            {"screen\\screen_18\\zoom_1\\layout.xml", 1, 70, 470, nullptr},
            {"screen\\screen_18\\zoom_2\\layout.xml", 1, 470, 360, nullptr},
            {"screen\\screen_18\\zoom_3\\layout.xml", 1, 600, 550, nullptr},
            {"screen\\screen_18\\zoom_4\\layout.xml", 1, 600, 550, nullptr},
        }},
        .exits = {{{"Target_Back", 29}}},
        .trailers = {{{"screen\\Trailer_18_1", 1181}, {"screen\\Trailer_18_Isadel_2", 1182}}},
        .zoom2Folder = "screen\\screen_18\\zoom_2\\",
    };

    TScreen_18();
};
