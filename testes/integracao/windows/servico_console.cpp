#include "testes/integracao/windows/servico_console.h"

#include <gtest/gtest.h>

namespace nuvra::teste {

ServicoConsole::ServicoConsole(bool menu, Ambiente extra) {
    extra["NUVRA_DORVI_PIPE"] = utf8(pipe);
    extra["ProgramData"] = utf8(caixa / "dados");
    wchar_t path[32768];
    const DWORD n = GetEnvironmentVariableW(L"PATH", path, 32768);
    // The stand-in is first on PATH too, where the service must never look for it.
    extra["PATH"] = utf8(do_host(POWERSHELL_FALSO_PASTA)) + ";" + utf8(std::wstring(path, n));
    if (!extra.contains("NUVRA_TESTE_POWERSHELL"))
        extra["NUVRA_TESTE_POWERSHELL"] = utf8(do_host(POWERSHELL_FALSO_PASTA) / L"powershell.exe");
    if (menu) {
        extra["NUVRA_SERVICO_RAIZ"] = std::nullopt;
        extra["ProgramFiles"] = utf8(caixa / "arquivos");
    } else {
        extra["NUVRA_SERVICO_RAIZ"] = utf8(caixa / "apps");
    }
    processo.emplace(std::vector<std::string>{utf8(exe), "--console"}, extra,
                     Saidas{.erros = caixa / "erros.txt"});
    if (!esperar_ate([&] { return ler_arquivo(caixa / "erros.txt").ends_with("\n"); }))
        ADD_FAILURE() << "o serviço não começou";
}

fs::path ServicoConsole::programas() const {
    constexpr std::string_view prefixo = "[nuvra-dorvi-servico] console; programas em ";
    std::string linha = ler_arquivo(caixa / "erros.txt");
    if (!linha.starts_with(prefixo) || !linha.ends_with("\n")) return {};
    linha = linha.substr(prefixo.size(), linha.size() - prefixo.size() - 1);
    return fs::path(std::u8string(linha.begin(), linha.end()));
}

fs::path ServicoConsole::menu_iniciar() const {
    return caixa / "dados" / "Microsoft" / "Windows" / "Start Menu" / "Programs" / "Nuvra";
}

}  // namespace nuvra::teste
