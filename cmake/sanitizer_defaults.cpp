// Linked into every program of the sanitizer build: the defaults of AddressSanitizer's options
// (ASAN_OPTIONS still overrides them).
//
// intercept_tls_get_addr=0: with the runtime's records of dynamic thread-local storage, the
// leak check at exit read the thread-local blocks of libraries loaded with dlopen (the
// back-end modules, the device libraries) at addresses the C library no longer uses, and its
// tracer died with signal 11, failing a process that had passed. Without those records the
// blocks the loader made are still counted as reachable.
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
