// gcc's -fsanitize-coverage=trace-pc calls this at every basic block; the AFL++ runtime only
// knows its own gcc plugin's hook (whose plugin does not load here), so each block's address is
// hashed into an edge of its map. Offsets from this function keep the ids the same under ASLR.
// This file itself is built without the instrumentation.
#include <cstdint>

extern "C" void __afl_trace(std::uint32_t bloco);

extern "C" void __sanitizer_cov_trace_pc() {
    constexpr std::uint32_t tamanho_mapa = 1u << 16;
    const auto pc = reinterpret_cast<std::uintptr_t>(__builtin_return_address(0)) -
                    reinterpret_cast<std::uintptr_t>(&__sanitizer_cov_trace_pc);
    std::uint64_t h = pc * 0x9e3779b97f4a7c15ull;
    __afl_trace(static_cast<std::uint32_t>(h >> 32) & (tamanho_mapa - 1));
}
