#pragma once

// The table of bitmaps that a resource module exports, as plain C so a module needs nothing of ours:
//   extern "C" const VelmResourceEntry* VelmResourceTable(int* count);
// Each entry is a numeric id and the bytes of a PNG image.
extern "C" {
struct VelmResourceEntry {
    int id;
    const unsigned char* data;
    unsigned size;
};
typedef const VelmResourceEntry* (*VelmResourceTableFn)(int* count);
}

#define VELM_RESOURCE_TABLE_SYMBOL "VelmResourceTable"
