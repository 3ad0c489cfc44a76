(declare-fun f () (_ FloatingPoint 8 24))
(assert (fp.isSignMinus f))
(check-sat)
