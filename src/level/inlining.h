#pragma once

// Inlining decided by the code rather than by the optimiser's estimate, for the readers' hot
// loops: QUON_INLINE for a small step inlined into its loop whatever a change elsewhere does,
// QUON_OUT_OF_LINE for a loop or careful path kept out of its caller, whose registers it
// would otherwise share.

#if defined(_MSC_VER)
#define QUON_INLINE __forceinline
#define QUON_OUT_OF_LINE __declspec(noinline)
#elif defined(__GNUC__)
#define QUON_INLINE [[gnu::always_inline]] inline
#define QUON_OUT_OF_LINE [[gnu::noinline]]
#else
#define QUON_INLINE inline
#define QUON_OUT_OF_LINE
#endif
