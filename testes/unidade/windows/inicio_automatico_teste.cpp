// The Run value as Windows reads it back after `reg` wrote it.
#include <gtest/gtest.h>

#include <windows.h>

#include "plataforma/inicio_automatico.h"

namespace nuvra::plataforma {
namespace {

constexpr wchar_t chave_run[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Run";

std::optional<std::wstring> valor_run(const wchar_t* nome) {
    wchar_t valor[1024] = {};
    DWORD tamanho = sizeof valor;
    DWORD tipo = 0;
    if (RegGetValueW(HKEY_CURRENT_USER, chave_run, nome, RRF_RT_ANY, &tipo, valor, &tamanho) !=
            ERROR_SUCCESS ||
        tipo != REG_SZ)
        return std::nullopt;
    return std::wstring(valor);
}

TEST(InicioAutomaticoWindows, ValorRunComOCaminhoEntreAspasEOArgumento) {
    struct Caso {
        const char* exe;
        std::wstring esperado;
    };
    // Names of the tests' own, so the app's real value is left alone.
    for (const auto& c : {Caso{"C:\\Program Files\\Nuvra\\NuvraDorvi.exe",
                               L"\"C:\\Program Files\\Nuvra\\NuvraDorvi.exe\" --bandeja"},
                          Caso{"C:\\Usuários\\Zoë\\App\\NuvraDorvi.exe",
                               L"\"C:\\Usu\u00e1rios\\Zo\u00eb\\App\\NuvraDorvi.exe\" --bandeja"},
                          Caso{"C:\\a\xff\\b.exe", L"\"C:\\a\uFFFD\\b.exe\" --bandeja"}}) {
        registrar_inicio_automatico("Nuvra Dorvi Unidade", c.exe, "--bandeja");
        EXPECT_EQ(valor_run(L"Nuvra Dorvi Unidade"), c.esperado) << c.exe;
    }
    RegDeleteKeyValueW(HKEY_CURRENT_USER, chave_run, L"Nuvra Dorvi Unidade");
}

}  // namespace
}  // namespace nuvra::plataforma
