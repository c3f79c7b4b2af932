// Built into quon where the C++ runtime is linked in: its emergency exception pool is
// freed at exit, as a leak checker frees the shared library's.

#include <cstddef> // defines __GLIBCXX__ with libstdc++

#if defined(__GLIBCXX__)
namespace __gnu_cxx {
void __freeres() noexcept; // NOLINT(bugprone-reserved-identifier): the runtime's own name

} // namespace __gnu_cxx

namespace {

struct RuntimePool {
    ~RuntimePool() { __gnu_cxx::__freeres(); }
};

const RuntimePool runtime_pool;

} // namespace
#endif
