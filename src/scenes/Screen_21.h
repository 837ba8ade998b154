#pragma once

// Scene 21, a late scene of the cart-and-door family: four close-ups, the
// cart, the door and a chronometer shard in close-up 2; its way back leads
// to scene 20. The body is TLateCartScene's; this is its row.

#include "scenes/LateCartScene.h"

class TScreen_21 : public TLateCartScene {
public:
    static constexpr TLateCartRow kRow{
        .info = {
            .state = 42,
            .sourceFile = "Screen_21.cpp",
            .kind = TSceneKind::Main,
            .steps = TEnterSteps::LoopsAfterLoad,
            .element = "Screen_21State",
            .innerElement = "Screen_21State",
            .layout = "screen\\screen_21\\layout.xml",
            .fallback = 27,
            .ambience = 3,
        },
        .closeUps = {{
            {"screen\\screen_21\\zoom_1\\layout.xml", 1, 70, 470, nullptr},
            {"screen\\screen_21\\zoom_2\\layout.xml", 1, 470, 360, nullptr},
            {"screen\\screen_21\\zoom_3\\layout.xml", 1, 600, 550, nullptr},
            {"screen\\screen_21\\zoom_4\\layout.xml", 1, 600, 550, nullptr},
        }},
        .exits = {{{"Target_Back", 41}}},
        .trailers = {{{"screen\\Trailer_21_1", 1211}, {"screen\\Trailer_21_Isadel_2", 1212}}},
        .zoom2Folder = "screen\\screen_21\\zoom_2\\",
    };

    TScreen_21();
};
