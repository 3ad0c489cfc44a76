/* The solver's C interface under the name programs written against it
   include (the C-program API trace among them). */
#ifndef DREVLIN_H
#define DREVLIN_H
#include "drev.h"
#endif
