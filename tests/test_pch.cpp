// The object of the shared precompiled test header; it holds no code.
