// The Windows form of the tests' child processes: CreateProcessW with an environment block of
// this process's variables and the test's changes, ended with TerminateProcess.
#include "testes/apoio/processo.h"

#include <windows.h>

#include <stdexcept>
#include <utility>

#include "base/windows/texto_largo.h"
#include "plataforma/windows/linha_comando.h"

namespace nuvra::teste {

namespace {

std::wstring largo(const std::string& texto) {
    auto r = utf16_de_utf8(texto);
    if (!r) throw std::runtime_error("texto que não é UTF-8: " + texto);
    return std::move(*r);
}

// This process's environment with the changes, as a sorted block for CreateProcessW.
std::wstring bloco_ambiente(const Ambiente& mudancas) {
    std::map<std::wstring, std::wstring, std::less<>> todas;
    wchar_t* atual = GetEnvironmentStringsW();
    for (const wchar_t* p = atual; *p != L'\0'; p += wcslen(p) + 1) {
        const std::wstring_view par = p;
        const auto igual = par.find(L'=', 1);
        if (igual == std::wstring_view::npos) continue;
        todas[std::wstring(par.substr(0, igual))] = par.substr(igual + 1);
    }
    FreeEnvironmentStringsW(atual);
    for (const auto& [nome_utf8, valor] : mudancas) {
        const std::wstring nome = largo(nome_utf8);
        // Names are compared without case, as the system does.
        for (auto it = todas.begin(); it != todas.end();) {
            it = _wcsicmp(it->first.c_str(), nome.c_str()) == 0 ? todas.erase(it) : std::next(it);
        }
        if (valor) todas[nome] = largo(*valor);
    }
    std::wstring bloco;
    for (const auto& [nome, valor] : todas)
        bloco += nome + L"=" + valor + L'\0';
    bloco += L'\0';
    return bloco;
}

// A file the child appends to, its handle inheritable.
HANDLE para_acrescentar(const std::filesystem::path& arquivo) {
    SECURITY_ATTRIBUTES herdavel{sizeof herdavel, nullptr, TRUE};
    return CreateFileW(arquivo.c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                       &herdavel, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
}

}  // namespace

Processo::Processo(const std::vector<std::string>& argv, const Ambiente& ambiente,
                   const Saidas& saidas) {
    if (saidas.canal) throw std::runtime_error("sem canal de saída no Windows");
    const std::wstring programa = largo(argv.at(0));
    std::wstring linha = L"\"" + programa + L"\"";
    for (std::size_t i = 1; i < argv.size(); ++i)
        linha += L" " + plataforma::argumento_citado(largo(argv[i]));
    std::wstring bloco = bloco_ambiente(ambiente);
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    HANDLE saida = INVALID_HANDLE_VALUE, erros = INVALID_HANDLE_VALUE;
    const bool redirigir = saidas.saida || saidas.erros;
    if (redirigir) {
        if (saidas.saida) saida = para_acrescentar(*saidas.saida);
        if (saidas.erros) erros = para_acrescentar(*saidas.erros);
        inicio.dwFlags = STARTF_USESTDHANDLES;
        inicio.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        inicio.hStdOutput = saidas.saida ? saida : GetStdHandle(STD_OUTPUT_HANDLE);
        inicio.hStdError = saidas.erros ? erros : GetStdHandle(STD_ERROR_HANDLE);
    }
    PROCESS_INFORMATION info{};
    const bool iniciou =
        CreateProcessW(programa.c_str(), linha.data(), nullptr, nullptr, redirigir,
                       CREATE_UNICODE_ENVIRONMENT, bloco.data(), nullptr, &inicio, &info);
    const DWORD erro = GetLastError();
    for (HANDLE h : {saida, erros})
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    if (!iniciou)
        throw std::runtime_error("não iniciou: " + argv.at(0) + " (" + std::to_string(erro) + ")");
    CloseHandle(info.hThread);
    processo_ = info.hProcess;
    pid_ = info.dwProcessId;
}

Processo::Processo(Processo&& outro) noexcept
    : processo_(std::exchange(outro.processo_, nullptr)), pid_(std::exchange(outro.pid_, 0)) {}

Processo& Processo::operator=(Processo&& outro) noexcept {
    if (this != &outro) {
        parar();
        processo_ = std::exchange(outro.processo_, nullptr);
        pid_ = std::exchange(outro.pid_, 0);
    }
    return *this;
}

int Processo::esperar() {
    return esperar_por(std::chrono::milliseconds(INFINITE)).value_or(-1);
}

std::optional<int> Processo::esperar_por(std::chrono::milliseconds limite) {
    if (processo_ == nullptr ||
        WaitForSingleObject(processo_, static_cast<DWORD>(limite.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD codigo = 0;
    GetExitCodeProcess(processo_, &codigo);
    CloseHandle(std::exchange(processo_, nullptr));
    pid_ = 0;
    return static_cast<int>(codigo);
}

void Processo::parar() {
    if (processo_ == nullptr) return;
    if (WaitForSingleObject(processo_, 0) == WAIT_TIMEOUT) {
        TerminateProcess(processo_, 1);
        WaitForSingleObject(processo_, INFINITE);
    }
    CloseHandle(std::exchange(processo_, nullptr));
    pid_ = 0;
}

int codigo_de_saida(Processo& processo, std::chrono::milliseconds limite) {
    return processo.esperar_por(limite).value_or(-1);
}

}  // namespace nuvra::teste
