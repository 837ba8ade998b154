/*
 * Builds a cart scene from its row, without overriding the base.
 */
#include "scenes/Screen_21.h"

TScreen_21::TScreen_21()
    : TLateCartScene(kRow)
{
}
