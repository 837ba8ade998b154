/*
 * Passes the cart base a constant row; adds no behaviour itself.
 */
#include "scenes/Screen_18.h"

TScreen_18::TScreen_18()
    : TLateCartScene(kRow)
{
}
