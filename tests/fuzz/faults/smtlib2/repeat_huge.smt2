(set-logic QF_BV)
(declare-fun x () (_ BitVec 1))
(assert (= ((_ repeat 99999999) x) ((_ repeat 99999999) x)))
