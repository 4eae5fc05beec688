// memcmp for the WebAssembly build. The C library's compares a byte at a time, and the host loop
// compares the plug-in's 2 KiB of panel and sound arrays with its own copy's on every frame, which
// made the compare a good part of a frame's time in the page. This one compares 64 bytes at a time,
// then sixteen (eight without SIMD), until they differ, then finds the first differing byte. Built with
// -fno-builtin, so the compiler never turns its loop back into a call to itself.
#include <cstddef>
#include <cstdint>

#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

extern "C" int memcmp(const void* a, const void* b, size_t n) {
    const auto* p = static_cast<const unsigned char*>(a);
    const auto* q = static_cast<const unsigned char*>(b);
#if defined(__wasm_simd128__)
    while (n >= 64) {
        const v128_t d =
            wasm_v128_or(wasm_v128_or(wasm_v128_xor(wasm_v128_load(p), wasm_v128_load(q)),
                                      wasm_v128_xor(wasm_v128_load(p + 16), wasm_v128_load(q + 16))),
                         wasm_v128_or(wasm_v128_xor(wasm_v128_load(p + 32), wasm_v128_load(q + 32)),
                                      wasm_v128_xor(wasm_v128_load(p + 48), wasm_v128_load(q + 48))));
        if (wasm_v128_any_true(d)) break;
        p += 64;
        q += 64;
        n -= 64;
    }
    while (n >= 16) {
        if (wasm_v128_any_true(wasm_v128_xor(wasm_v128_load(p), wasm_v128_load(q)))) break;
        p += 16;
        q += 16;
        n -= 16;
    }
#endif
    while (n >= 8) {
        uint64_t x;
        uint64_t y;
        __builtin_memcpy(&x, p, 8);
        __builtin_memcpy(&y, q, 8);
        if (x != y) break;
        p += 8;
        q += 8;
        n -= 8;
    }
    for (; n > 0; ++p, ++q, --n) {
        if (*p != *q) return *p < *q ? -1 : 1;
    }
    return 0;
}
