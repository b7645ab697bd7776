#pragma once

#include <memory>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

namespace sys {

// An allocator whose containers leave new elements of trivial types as they come from the allocation
// instead of zeroing them: for buffers that a decoder, a socket read or a copy fills whole right after
// they are sized, where the zeros would be written only to be overwritten. A value given explicitly
// (resize(n, 0)) is still written.
template <class T, class Base = std::allocator<T>>
class DefaultInitAllocator : public Base {
    using Traits = std::allocator_traits<Base>;

public:
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U, typename Traits::template rebind_alloc<U>>;
    };

    using Base::Base;

    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        Traits::construct(static_cast<Base&>(*this), p, std::forward<Args>(args)...);
    }
};

// A byte buffer that is sized without being cleared.
using ByteBuffer = std::vector<unsigned char, DefaultInitAllocator<unsigned char>>;

} // namespace sys
