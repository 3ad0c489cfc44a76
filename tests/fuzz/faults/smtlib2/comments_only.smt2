; nothing but
; comments
