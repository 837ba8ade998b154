/*
 * Ties each scene state to the code that builds its screen. RegisterScenes empties the factory's
 * list and then walks one fixed table, handing over the state number and maker of every row, so
 * the table alone decides what is registered from here. Each maker is an instance of one template,
 * which builds a new screen and gives its ownership to the caller. Registering builds no screen;
 * that happens when a maker is called.
 */
#include "scenes/SceneRegistry.h"

#include <memory>
#include <vector>

#include "game/GameScreen.h"
#include "game/SceneFactory.h"
#include "scenes/Screen_01.h"
#include "scenes/Screen_01H1.h"
#include "scenes/Screen_01P1.h"
#include "scenes/Screen_02.h"
#include "scenes/Screen_03.h"
#include "scenes/Screen_03P1.h"
#include "scenes/Screen_04.h"
#include "scenes/Screen_05.h"
#include "scenes/Screen_06.h"
#include "scenes/Screen_06P1.h"
#include "scenes/Screen_07.h"
#include "scenes/Screen_07P1.h"
#include "scenes/Screen_08.h"
#include "scenes/Screen_08P1.h"
#include "scenes/Screen_09.h"
#include "scenes/Screen_09P1.h"
#include "scenes/Screen_10.h"
#include "scenes/Screen_10P1.h"
#include "scenes/Screen_11.h"
#include "scenes/Screen_12.h"
#include "scenes/Screen_13.h"
#include "scenes/Screen_130.h"
#include "scenes/Screen_14.h"
#include "scenes/Screen_15.h"
#include "scenes/Screen_15P1.h"
#include "scenes/Screen_16.h"
#include "scenes/Screen_16H1.h"
#include "scenes/Screen_16P1.h"
#include "scenes/Screen_16P2.h"
#include "scenes/Screen_17.h"
#include "scenes/Screen_18.h"
#include "scenes/Screen_19.h"
#include "scenes/Screen_20.h"
#include "scenes/Screen_21.h"
#include "scenes/Screen_22.h"
#include "scenes/Screen_23.h"
#include "scenes/Screen_24.h"

namespace {

struct TSceneClassRow {
    TGameState state;
    TSceneMaker maker;
};

// Each screen class gives its own instance of this template, an ordinary function whose address
// fits in the table. TScreen must derive from TGameScreen and have a constructor that takes no
// arguments, or its row won't compile.
template <class TScreen>
std::unique_ptr<TGameScreen> Make()
{
    return std::make_unique<TScreen>();
}

// One row per built scene class, in state order:
//   {23, &Make<TScreen_09>},
const std::vector<TSceneClassRow>& SceneClasses()
{
    // Built on the first call and kept until the program ends, so the reference handed out stays
    // valid. A new screen needs its include above and a row with an unused state number.
    static const std::vector<TSceneClassRow> rows = {
        {9, &Make<TScreen_01>},
        {10, &Make<TScreen_01P1>},
        {11, &Make<TScreen_01H1>},
        {12, &Make<TScreen_02>},
        {13, &Make<TScreen_03>},
        {14, &Make<TScreen_03P1>},
        {15, &Make<TScreen_04>},
        {16, &Make<TScreen_05>},
        {17, &Make<TScreen_06>},
        {18, &Make<TScreen_06P1>},
        {19, &Make<TScreen_07>},
        {20, &Make<TScreen_07P1>},
        {21, &Make<TScreen_08>},
        {22, &Make<TScreen_08P1>},
        {23, &Make<TScreen_09>},
        {24, &Make<TScreen_09P1>},
        {25, &Make<TScreen_10>},
        {26, &Make<TScreen_10P1>},
        {27, &Make<TScreen_11>},
        {28, &Make<TScreen_12>},
        {29, &Make<TScreen_13>},
        {30, &Make<TScreen_130>},
        {31, &Make<TScreen_14>},
        {32, &Make<TScreen_15>},
        {33, &Make<TScreen_15P1>},
        {34, &Make<TScreen_16>},
        {35, &Make<TScreen_16H1>},
        {36, &Make<TScreen_16P1>},
        {37, &Make<TScreen_16P2>},
        {38, &Make<TScreen_17>},
        {39, &Make<TScreen_18>},
        {40, &Make<TScreen_19>},
        {41, &Make<TScreen_20>},
        {42, &Make<TScreen_21>},
        {43, &Make<TScreen_22>},
        {44, &Make<TScreen_23>},
        {45, &Make<TScreen_24>},
    };
    return rows;
}

} // namespace

void RegisterScenes()
{
    // Clearing comes first, so a second call starts from an empty list and doesn't add to the old
    // one.
    ClearSceneClasses();
    for (const TSceneClassRow& row : SceneClasses())
        RegisterSceneClass(row.state, row.maker);
}
