// Reading a field of a server's entry (TServerItem) that its link thread stores while other
// threads read it (Connected, the ticks, the connect counters): the link stores them through
// std::atomic_ref, and a plain read beside such a store is a data race.
#pragma once

#include <atomic>
#include <type_traits>

namespace tradeshell {

template <class T>
T ReadLinkField(const T& field)
{
    static_assert(std::is_trivially_copyable_v<T>);
    // The entry itself is never const; atomic_ref needs a mutable reference even to load.
    return std::atomic_ref<T>(const_cast<T&>(field)).load();
}

} // namespace tradeshell
