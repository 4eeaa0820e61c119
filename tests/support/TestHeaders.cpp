// Built only for the precompiled GoogleTest header that the test executables reuse; as a
// test executable of its own it holds no test.
