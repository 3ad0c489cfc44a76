(declare-fun x () Bool)
(assert x)
"abc (check-sat)
