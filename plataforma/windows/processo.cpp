#include "plataforma/processo.h"

#include <windows.h>

#include <string>

namespace nuvra::plataforma {

std::filesystem::path caminho_executavel() {
    std::wstring caminho(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n =
            GetModuleFileNameW(nullptr, caminho.data(), static_cast<DWORD>(caminho.size()));
        if (n == 0) return {};
        // A full buffer may hold a cut path: try again with more room.
        if (n < caminho.size()) {
            caminho.resize(n);
            return caminho;
        }
        if (caminho.size() >= 32'768) return {};
        caminho.resize(caminho.size() * 2);
    }
}

std::string nome_de_executavel(std::string_view nome) {
    return std::string(nome) + ".exe";
}

}  // namespace nuvra::plataforma
