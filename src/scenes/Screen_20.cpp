/*
 * Builds a view scene from its row, with deadCartTargets set true.
 */
#include "scenes/Screen_20.h"

TScreen_20::TScreen_20()
    : TLateViewScene(kRow)
{
}
