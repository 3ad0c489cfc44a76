(benchmark b
 :logic QF_LIA
 :status sat
 :extrafuns ((x Int) (y Int))
 :extrapreds ((p))
 :formula (and (<= x y) (or p (= (+ x 1) y)) (let (?z (* 2 x)) (distinct ?z y)))
)
