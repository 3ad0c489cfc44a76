(set-logic QF_BV)
(declare-fun x () (_ BitVec 8))
(assert (= ((_ repeat 0) x) x))
