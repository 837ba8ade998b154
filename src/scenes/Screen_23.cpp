/*
 * Builds a view scene from static data, ready before the base constructor.
 */
#include "scenes/Screen_23.h"

TScreen_23::TScreen_23()
    : TLateViewScene(kRow)
{
}
