#pragma once

namespace rtl {

// Large blocks (a dataset's columns, a type's bytes) taken from the system and given back
// to it when freed. By default the C library raises that threshold each time such a block
// is freed, so the next ones come from its heap, where freed memory stays with the process.
// A program calls this once, at its start; does nothing where the library has no such
// setting.
void UseSystemMemoryForLargeBlocks();

}  // namespace rtl
