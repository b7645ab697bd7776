#pragma once

#include <cstddef>
#include <vector>

// The element at the index of an array of column items (the search box's columns, a dialog's own item
// arrays). The caller passes an index inside the array.
template <class Item>
Item& ItemArrayElementAt(std::vector<Item>& items, int index) {
    return items[static_cast<std::size_t>(index)];
}

template <class Item>
const Item& ItemArrayElementAt(const std::vector<Item>& items, int index) {
    return items[static_cast<std::size_t>(index)];
}
