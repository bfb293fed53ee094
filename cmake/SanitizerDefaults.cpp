// Address-sanitizer options of the test programs, read before the environment's ASAN_OPTIONS
// (which can still override them). The sanitizer keeps its own record of the thread-local blocks
// of libraries loaded at run time; the OpenGL driver's entry in it can go stale, and the leak check
// at exit then reads freed memory and crashes, or not, depending on the heap's layout. Without the
// record, memory reachable only from such blocks would be reported, never hidden.

extern "C" const char* __asan_default_options();
extern "C" const char* __asan_default_options() { return "intercept_tls_get_addr=0"; }
