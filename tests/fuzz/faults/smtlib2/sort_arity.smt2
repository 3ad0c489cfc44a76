(declare-sort U 2147483647)
