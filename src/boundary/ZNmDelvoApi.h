#pragma once

#include <cstdint>

// The exports of libZNmDelvo.so as a host sees them: C linkage, names and parameter order
// of the host's contract. Texts of ZOpLoadDll and CambiarTamanoW are COM wide strings (see
// WideString.h; made with ZnmAllocWideString, released with ZnmFreeWideString); texts of
// ZOpLoadDllW are zero-terminated UTF-16, a null pointer being the empty text. A load
// answers 0 when it failed; the error went to the error display.
namespace boundary::api {

using ZOpLoadDllFn = std::uint32_t (*)(std::int32_t, const char16_t*, const char16_t*,
                                       const char16_t*, const char16_t*, const char16_t*,
                                       const char16_t*, const char16_t*, const char16_t*);
using ZOpLoadDllWFn = ZOpLoadDllFn;
using ZOpUnLoadDllFn = void (*)();
// The plain identity functions: the result variable's old string is released, a new copy
// stored. The W forms store the address of the module's constant text.
using GetServerTextFn = void (*)(char16_t** result);
using GetServerTextWFn = void (*)(const char16_t** result);
using CambiarAlturaFn = void (*)(std::int32_t);
using CambiarTamanoFn = void (*)(std::int32_t, std::int32_t);
using CambiarTamanoWFn = void (*)(const char16_t*, const char16_t*);
using AllocWideStringFn = char16_t* (*)(const char16_t*, std::uint32_t);
using FreeWideStringFn = void (*)(char16_t*);

}  // namespace boundary::api
