/*
 * Builds a cart scene from its row; changes belong in that row.
 */
#include "scenes/Screen_24.h"

TScreen_24::TScreen_24()
    : TLateCartScene(kRow)
{
}
