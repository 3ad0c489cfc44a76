(declare-fun x () Bool)
hello (assert x