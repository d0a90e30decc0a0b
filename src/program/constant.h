// CConstant: one constant occurrence of the source, with its value.  Apart
// from program.h, so that a stage that does not read the values (the parser)
// does not see the polynomial.
#pragma once

#include "foundation/fixed_pool.h"
#include "foundation/text.h"
#include "polynomial/polynomial.h"

struct CConstant {
    CText text;        // as written, blanks and line breaks dropped
    CPolynomial value; // read from text

    POLYTRAN_POOLED(CConstant)
};
