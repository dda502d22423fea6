#include "testes/integracao/windows/servico_console.h"

#include <gtest/gtest.h>

namespace nuvra::teste {

ServicoConsole::ServicoConsole(bool menu, Ambiente extra) {
    extra[L"NUVRA_DORVI_PIPE"] = pipe;
    extra[L"ProgramData"] = (caixa / "dados").native();
    wchar_t path[32768];
    const DWORD n = GetEnvironmentVariableW(L"PATH", path, 32768);
    // The stand-in is first on PATH too, where the service must never look for it.
    extra[L"PATH"] = do_host(POWERSHELL_FALSO_PASTA).native() + L";" + std::wstring(path, n);
    if (!extra.contains(L"NUVRA_TESTE_POWERSHELL"))
        extra[L"NUVRA_TESTE_POWERSHELL"] =
            (do_host(POWERSHELL_FALSO_PASTA) / L"powershell.exe").native();
    if (menu) {
        extra[L"NUVRA_SERVICO_RAIZ"] = std::nullopt;
        extra[L"ProgramFiles"] = (caixa / "arquivos").native();
    } else {
        extra[L"NUVRA_SERVICO_RAIZ"] = (caixa / "apps").native();
    }
    processo.emplace(exe, std::vector<std::wstring>{L"--console"}, extra, caixa / "erros.txt");
    if (!esperar_ate([&] { return ler(caixa / "erros.txt").ends_with("\n"); }))
        ADD_FAILURE() << "o serviço não começou";
}

fs::path ServicoConsole::programas() const {
    constexpr std::string_view prefixo = "[nuvra-dorvi-servico] console; programas em ";
    std::string linha = ler(caixa / "erros.txt");
    if (!linha.starts_with(prefixo) || !linha.ends_with("\n")) return {};
    linha = linha.substr(prefixo.size(), linha.size() - prefixo.size() - 1);
    return fs::path(std::u8string(linha.begin(), linha.end()));
}

fs::path ServicoConsole::menu_iniciar() const {
    return caixa / "dados" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Nuvra";
}

}  // namespace nuvra::teste
