(benchmark b
 :logic QF_UF
 :extrasorts (U)
 :extrafuns ((a U) (b U))
 :formula (= a b)
)
