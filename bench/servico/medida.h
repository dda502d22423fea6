// What the service's benchmarks share: timing, running a reference command, the median.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace nuvra::bench {

inline double segundos_desde(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t).count();
}

inline void rodar(const std::string& comando) {
    if (std::system(comando.c_str()) != 0) {
        std::fprintf(stderr, "falhou: %s\n", comando.c_str());
        std::exit(1);
    }
}

inline std::string aspas(const std::filesystem::path& p) {
    return "'" + p.string() + "'";
}

inline double mediana(std::vector<double> v) {
    std::ranges::sort(v);
    const auto n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

}  // namespace nuvra::bench
