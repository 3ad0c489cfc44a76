(set-logic QF_LIA)
(declare-fun xÿ () Int)
