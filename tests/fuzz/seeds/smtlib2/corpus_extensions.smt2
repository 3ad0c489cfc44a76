(declare-fun x () Int)(declare-fun p () Bool)(declare-fun q () Bool)
(assert ((_ divisible 3) x))
(assert (nand p q))
(check-sat)
