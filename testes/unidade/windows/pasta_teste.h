// A fresh folder under the user's temporary folder, removed with everything in it at the end.
#pragma once

#include <windows.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

namespace nuvra::teste {

class PastaTeste {
  public:
    PastaTeste() {
        wchar_t base[MAX_PATH + 1] = {};
        GetTempPathW(MAX_PATH + 1, base);
        static int contador = 0;
        caminho_ = std::filesystem::path(base) /
                   (L"nuvra-teste-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                    std::to_wstring(++contador));
        std::filesystem::create_directories(caminho_);
    }
    ~PastaTeste() {
        std::error_code ec;
        std::filesystem::remove_all(caminho_, ec);
    }
    const std::filesystem::path& caminho() const { return caminho_; }

  private:
    std::filesystem::path caminho_;
};

inline void escrever(const std::filesystem::path& arquivo, std::string_view bytes) {
    std::ofstream(arquivo, std::ios::binary) << bytes;
}

// The path's UTF-8 text, as the programs write paths.
inline std::string texto_utf8(const std::filesystem::path& caminho) {
    const auto u8 = caminho.u8string();
    return {u8.begin(), u8.end()};
}

inline std::string ler(const std::filesystem::path& arquivo) {
    std::ifstream entrada(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(entrada), {}};
}

}  // namespace nuvra::teste
