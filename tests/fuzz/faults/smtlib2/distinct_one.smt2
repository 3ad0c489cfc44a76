; distinct is pairwise: it takes two arguments or more
(set-logic QF_LIA)
(declare-fun x () Int)
(assert (distinct x))
(check-sat)
