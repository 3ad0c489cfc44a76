(declare-fun x () Int)(declare-fun u () (_ BitVec 8))
(assert (= ((_ to_bv 8) x) u))
(assert (<= (ubv_to_int u) (sbv_to_int u) x))
(check-sat)
