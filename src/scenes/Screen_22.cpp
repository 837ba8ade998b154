/*
 * Builds a view scene from its row; closeUpCount 2 matches its entries.
 */
#include "scenes/Screen_22.h"

TScreen_22::TScreen_22()
    : TLateViewScene(kRow)
{
}
