#include "testes/integracao/windows/apoio_windows.h"

#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <iterator>
#include <thread>

#include "base/sha256.h"
#include "comum/configuracao.h"
#include "ferramentas/chaves-dev/assinar.h"
#include "plataforma/socket_local.h"
#include "plataforma/windows/linha_comando.h"
#include "plataforma/windows/texto_largo.h"
#include "testes/apoio/troca.h"

namespace nuvra::teste {

namespace {

std::atomic<int> contador{0};

std::wstring unico() {
    return std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++contador) + L"-" +
           std::to_wstring(GetTickCount64());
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
    for (const auto& [nome, valor] : mudancas) {
        // Names are compared without case, as the system does.
        for (auto it = todas.begin(); it != todas.end();) {
            it = _wcsicmp(it->first.c_str(), nome.c_str()) == 0 ? todas.erase(it) : std::next(it);
        }
        if (valor) todas[nome] = *valor;
    }
    std::wstring bloco;
    for (const auto& [nome, valor] : todas)
        bloco += nome + L"=" + valor + L'\0';
    bloco += L'\0';
    return bloco;
}

}  // namespace

fs::path do_host(std::string_view caminho_linux) {
    std::wstring largo = L"Z:";
    for (const char c : caminho_linux)
        largo += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    return largo;
}

Caixa::Caixa() {
    wchar_t temporaria[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temporaria);
    raiz_ = fs::path(temporaria) / (L"nuvra-teste-" + unico());
    fs::create_directories(raiz_);
}

Caixa::~Caixa() {
    std::error_code ec;
    fs::remove_all(raiz_, ec);
}

std::wstring pipe_de_teste() {
    return L"\\\\.\\pipe\\nuvra-teste-" + unico();
}

Processo::Processo(const fs::path& programa, const std::vector<std::wstring>& argumentos,
                   const Ambiente& ambiente, const std::optional<fs::path>& erros) {
    std::wstring linha = L"\"" + programa.native() + L"\"";
    for (const auto& a : argumentos)
        linha += L" " + plataforma::argumento_citado(a);
    std::wstring bloco = bloco_ambiente(ambiente);
    STARTUPINFOW inicio{};
    inicio.cb = sizeof inicio;
    HANDLE saida_erro = INVALID_HANDLE_VALUE;
    if (erros) {
        SECURITY_ATTRIBUTES herdavel{sizeof herdavel, nullptr, TRUE};
        saida_erro = CreateFileW(erros->c_str(), GENERIC_WRITE, FILE_SHARE_READ, &herdavel,
                                 CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
        inicio.dwFlags = STARTF_USESTDHANDLES;
        inicio.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
        inicio.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
        inicio.hStdError = saida_erro;
    }
    if (!CreateProcessW(programa.c_str(), linha.data(), nullptr, nullptr, erros.has_value(),
                        CREATE_UNICODE_ENVIRONMENT, bloco.data(), nullptr, &inicio, &info_))
        ADD_FAILURE() << "não iniciou " << programa << ": " << GetLastError();
    if (saida_erro != INVALID_HANDLE_VALUE) CloseHandle(saida_erro);
}

Processo::~Processo() {
    if (info_.hProcess == nullptr) return;
    if (WaitForSingleObject(info_.hProcess, 0) == WAIT_TIMEOUT) {
        TerminateProcess(info_.hProcess, 1);
        WaitForSingleObject(info_.hProcess, INFINITE);
    }
    CloseHandle(info_.hThread);
    CloseHandle(info_.hProcess);
}

std::optional<DWORD> Processo::esperar(std::chrono::milliseconds limite) {
    if (WaitForSingleObject(info_.hProcess, static_cast<DWORD>(limite.count())) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD codigo = 0;
    GetExitCodeProcess(info_.hProcess, &codigo);
    return codigo;
}

fs::path instalar_binarios(const fs::path& pasta) {
    fs::create_directories(pasta);
    fs::copy_file(do_host(SERVICO_EXE), pasta / "nuvra_dorvi_servico.exe",
                  fs::copy_options::overwrite_existing);
    fs::copy_file(do_host(DORVI_FALSO_EXE), pasta / "NuvraDorvi.exe",
                  fs::copy_options::overwrite_existing);
    return pasta / "nuvra_dorvi_servico.exe";
}

std::string trocar(const std::wstring& pipe, std::string_view bytes) {
    return trocar_bytes(pipe, bytes, false).value_or("<sem conexão>");
}

nlohmann::json pedir(const std::wstring& pipe, const nlohmann::json& pedido) {
    const std::string resposta = trocar(pipe, pedido.dump() + "\n");
    EXPECT_TRUE(resposta.ends_with("\n")) << resposta;
    return nlohmann::json::parse(resposta, nullptr, false);
}

nlohmann::json pedir_de_outro_processo(const std::wstring& pipe, const nlohmann::json& pedido) {
    Caixa troca;
    escrever(troca / "pedido", pedido.dump() + "\n");
    Processo cliente(do_host(TROCAR_PIPE_EXE),
                     {pipe, (troca / "pedido").native(), (troca / "resposta").native()}, {});
    EXPECT_EQ(cliente.esperar(), DWORD{0});
    return nlohmann::json::parse(ler(troca / "resposta"), nullptr, false);
}

bool esperar_ate(const std::function<bool()>& condicao, std::chrono::milliseconds limite) {
    const auto fim = std::chrono::steady_clock::now() + limite;
    while (!condicao()) {
        if (std::chrono::steady_clock::now() >= fim) return false;
        Sleep(20);
    }
    return true;
}

std::string utf8(const fs::path& caminho) {
    return plataforma::utf8_de_caminho(caminho).value();
}

std::string ler(const fs::path& arquivo) {
    std::ifstream f(arquivo, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
}

void escrever(const fs::path& arquivo, std::string_view bytes) {
    fs::create_directories(arquivo.parent_path());
    std::ofstream(arquivo, std::ios::binary) << bytes;
}

nlohmann::json pedido_instalar(const std::string& id, const std::string& nome,
                               const fs::path& pacote, const std::string& exe) {
    const auto resumo = plataforma::sha256(ler(pacote));
    std::string hex;
    for (const unsigned char b : resumo.value()) {
        constexpr char digitos[] = "0123456789abcdef";
        hex += digitos[b >> 4];
        hex += digitos[b & 15];
    }
    const std::string manifesto =
        nlohmann::json{{"apps", nlohmann::json::array({{{"id", id},
                                                        {"nome", nome},
                                                        {"versao", "1.0.0"},
                                                        {"url", "https://exemplo.invalid/p.zip"},
                                                        {"sha256", hex},
                                                        {"exe", exe}}})}}
            .dump();
    const auto assinatura = dev::assinar_catalogo(ler(do_host(CHAVES_DEV "/catalogo.chave")),
                                                  config::prefixo_catalogo, manifesto);
    EXPECT_TRUE(assinatura.has_value());
    return {{"op", "instalar"},
            {"manifesto", manifesto},
            {"assinatura", assinatura.value_or("")},
            {"id", id},
            {"arquivo", utf8(pacote)}};
}

}  // namespace nuvra::teste
