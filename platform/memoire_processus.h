#pragma once
// How the process's allocator treats large blocks.

#include <cstddef>

namespace plateforme {

// Large blocks (a whole base sent to a data server is tens of megabytes, copied a few times on its
// way to the connection) come from the heap and, once freed, stay there for the next ones, up to
// BlocsRecyclesMax, instead of being mapped afresh each time: every page of a new mapping costs a
// fault when it is first written, which on a virtual machine made such a send hold the main thread
// for a second, and every peer and the window with it. Called at the very start of main().
inline constexpr std::size_t BlocsRecyclesMax = std::size_t(256) << 20;
void RecyclerGrandsBlocs();

}  // namespace plateforme
