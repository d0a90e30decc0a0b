#include "polynomial/polynomial.h"
