/*
 * Builds a view scene purely from its row, three close-ups counted.
 */
#include "scenes/Screen_19.h"

TScreen_19::TScreen_19()
    : TLateViewScene(kRow)
{
}
