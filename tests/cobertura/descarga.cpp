// Coverage builds only: gcov writes a process's counts when it exits normally, so a run that ends by a signal it
// raises, or by _exit, writes them first here. The linker sends the program's own calls of raise, _exit and
// abort through these.
#include <cstdlib>

extern "C" {

// NOLINTBEGIN(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp): the names gcov and the linker give.
void __gcov_dump();
void __gcov_reset();
int __real_raise(int sinal);
[[noreturn]] void __real__exit(int status);
[[noreturn]] void __real_abort();

// A raised signal may be ignored or handled and the run go on: its counts are then kept from zero again, and
// added to the file at the end.
int __wrap_raise(int sinal)
{
    __gcov_dump();
    __gcov_reset();
    return __real_raise(sinal);
}

[[noreturn]] void __wrap__exit(int status)
{
    __gcov_dump();
    __real__exit(status);
}

[[noreturn]] void __wrap_abort()
{
    __gcov_dump();
    __real_abort();
}
// NOLINTEND(bugprone-reserved-identifier,cert-dcl37-c,cert-dcl51-cpp)
}
