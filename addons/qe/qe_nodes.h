// The node kinds of quantifier-elimination problems: the existential
// quantifier, a wrapper printed as one expression and typed as another, and
// a BDD leaf; with the names of their three walkers.
#pragma once

enum {
  QE_NODE_FIRST = 3500,
  QE_EXISTS = 3501,   // (CONS list of bound variables or NEXT of them, body)
  QE_WRAPPER = 3502,  // (printed in place of the node, typed in place of the node)
  QE_BDD = 3503,      // (BDD handle, null)
  QE_NODE_COUNT = 4
};

#define QE_CHECKER_NAME "APROB Checker"
#define QE_PRINTER_NAME "APROB Printer"
#define QE_NORMALIZER_NAME "APROB Normalizer"
