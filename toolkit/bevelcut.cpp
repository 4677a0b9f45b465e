/*
 * Picks a bevel's edge colours; kinds other than bvLowered get the raised pair.
 */
#include "toolkit/bevelcut.h"

TBevelColors BevelColors(TBevelCut kind)
{
    if (kind == bvLowered)
        return { clBtnShadow, clBtnHighlight };
    return { clBtnHighlight, clBtnShadow };
}
