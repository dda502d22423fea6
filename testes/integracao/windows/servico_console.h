// The real service in console mode inside a sandbox, on a pipe of the test's own.
#pragma once

#include <optional>

#include "testes/integracao/windows/apoio_windows.h"

namespace nuvra::teste {

struct ServicoConsole {
    Caixa caixa;
    std::wstring pipe = pipe_de_teste();
    fs::path exe = instalar_binarios(caixa / "bin");
    fs::path dados = caixa / "dados" / "Nuvra";
    std::optional<Processo> processo;

    // With NUVRA_SERVICO_RAIZ unless `menu`; then ProgramFiles and ProgramData hold the programs
    // and the Start-menu folder. The stand-in PowerShell is named by the test hook unless
    // `extra` sets NUVRA_TESTE_POWERSHELL itself, and comes first on PATH as well.
    explicit ServicoConsole(bool menu = false, Ambiente extra = {});
    // As the service reports it on standard error: Wine sets ProgramFiles itself in every
    // process it starts, so the sandbox cannot move it.
    fs::path programas() const;
    fs::path menu_iniciar() const;
};

}  // namespace nuvra::teste
