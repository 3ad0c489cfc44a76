(benchmark u
 :logic QF_UF
 :extrasorts (U)
 :extrafuns ((a U) (b U) (f U U))
 :assumption (= (f a) b)
 :formula (flet ($p (= a b)) (if_then_else $p (= (f b) a) (not $p)))
)
