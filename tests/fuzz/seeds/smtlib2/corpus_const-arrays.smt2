(declare-fun m () (Array Int Int))(declare-fun i () Int)
(assert (= m ((as const (Array Int Int)) 5)))
(assert (= (select m i) 5))
(check-sat)
