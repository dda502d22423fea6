// The service's named pipe as the system reports it, and how it serves one client at a time.
#include <gtest/gtest.h>

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <atomic>
#include <optional>
#include <thread>

#include "plataforma/socket_local.h"
#include "plataforma/windows/seguranca_pipe.h"
#include "testes/apoio/troca.h"
#include "testes/integracao/windows/servico_console.h"

namespace nuvra::teste {
namespace {

std::wstring descritor_em_texto(PSECURITY_DESCRIPTOR descritor) {
    wchar_t* texto = nullptr;
    if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
            descritor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &texto, nullptr))
        return L"<sem texto>";
    std::wstring r = texto;
    LocalFree(texto);
    return r;
}

HANDLE abrir_pipe(const std::wstring& pipe, DWORD acesso) {
    HANDLE h = INVALID_HANDLE_VALUE;
    esperar_ate([&] {
        h = CreateFileW(pipe.c_str(), acesso, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        return h != INVALID_HANDLE_VALUE;
    });
    return h;
}

TEST(PipeDoServico, DescritorDeSegurancaEParametrosComoOSistemaOsDa) {
    ServicoConsole s;
    HANDLE h = abrir_pipe(s.pipe, GENERIC_READ | GENERIC_WRITE | READ_CONTROL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);

    PSECURITY_DESCRIPTOR lido = nullptr;
    ASSERT_EQ(GetSecurityInfo(h, SE_KERNEL_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                              nullptr, nullptr, &lido),
              DWORD{ERROR_SUCCESS});
    // The expected text goes through the same conversion, which spells rights in its own order.
    // Signed-in users get read and write without FILE_CREATE_PIPE_INSTANCE (0x4), which
    // generic write holds on a pipe: they may not serve the name themselves.
    PSECURITY_DESCRIPTOR esperado = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        L"D:(A;;GA;;;SY)(A;;GA;;;BA)(A;;0x12019b;;;AU)", SDDL_REVISION_1, &esperado, nullptr));
    EXPECT_EQ(descritor_em_texto(lido), descritor_em_texto(esperado));
    LocalFree(esperado);
    LocalFree(lido);

    DWORD tipo = 0, saida = 0, entrada = 0, instancias = 0;
    ASSERT_TRUE(GetNamedPipeInfo(h, &tipo, &saida, &entrada, &instancias));
    EXPECT_EQ(tipo & PIPE_TYPE_MESSAGE, DWORD{0});
    EXPECT_EQ(saida, DWORD{65'536});
    EXPECT_EQ(entrada, DWORD{65'536});
    // Windows reports an unlimited count as PIPE_UNLIMITED_INSTANCES, Wine as all bits set.
    EXPECT_TRUE(instancias == PIPE_UNLIMITED_INSTANCES || instancias == MAXDWORD) << instancias;
    CloseHandle(h);
}

// What the app's client asks for when it opens the pipe is granted to signed-in users, and
// serving the name (FILE_CREATE_PIPE_INSTANCE) is not; the client lets the service act as it,
// as opening the files it names needs. Wine enforces none of this, so the rights are compared.
TEST(PipeDoServico, ClientePedeSoOQueOsUsuariosTem) {
    PSECURITY_DESCRIPTOR descritor = nullptr;
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorW(
        plataforma::sddl_pipe, SDDL_REVISION_1, &descritor, nullptr));
    BOOL presente = FALSE, padrao = FALSE;
    PACL lista = nullptr;
    ASSERT_TRUE(GetSecurityDescriptorDacl(descritor, &presente, &lista, &padrao));
    PSID usuarios = nullptr;
    ASSERT_TRUE(ConvertStringSidToSidW(L"AU", &usuarios));
    std::optional<ACCESS_MASK> dos_usuarios;
    for (DWORD i = 0; i < lista->AceCount; ++i) {
        void* ace = nullptr;
        ASSERT_TRUE(GetAce(lista, i, &ace));
        auto* permitido = static_cast<ACCESS_ALLOWED_ACE*>(ace);
        if (EqualSid(&permitido->SidStart, usuarios)) dos_usuarios = permitido->Mask;
    }
    LocalFree(usuarios);
    LocalFree(descritor);
    ASSERT_TRUE(dos_usuarios);
    GENERIC_MAPPING arquivo{FILE_GENERIC_READ, FILE_GENERIC_WRITE, FILE_GENERIC_EXECUTE,
                            FILE_ALL_ACCESS};
    ACCESS_MASK pedido = plataforma::acesso_cliente_pipe;
    MapGenericMask(&pedido, &arquivo);
    EXPECT_EQ(pedido & ~*dos_usuarios, ACCESS_MASK{0});
    EXPECT_EQ(*dos_usuarios & FILE_CREATE_PIPE_INSTANCE, ACCESS_MASK{0});
    EXPECT_EQ(plataforma::qualidade_cliente_pipe & SECURITY_IMPERSONATION,
              DWORD{SECURITY_IMPERSONATION});
}

// Between two clients the name is never free: the next instance exists before the served one
// is closed, so no other process can make the first instance of the name while the service
// runs. (Wine ignores FILE_FLAG_FIRST_PIPE_INSTANCE, with which the service makes its first
// instance, so a name already served by another process cannot be shown here; whether the name
// exists at each moment can.)
TEST(PipeDoServico, NomeNuncaFicaLivreEntreClientes) {
    ServicoConsole s;
    ASSERT_EQ(pedir(s.pipe, {{"op", "ping"}})["ok"], true);
    std::atomic<bool> fim{false};
    std::atomic<int> livre{0};
    std::thread sonda([&] {
        // Asks whether the name exists without connecting to it.
        while (!fim) {
            if (!WaitNamedPipeW(s.pipe.c_str(), 1) && GetLastError() == ERROR_FILE_NOT_FOUND)
                ++livre;
        }
    });
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(pedir(s.pipe, {{"op", "ping"}})["ok"], true) << i;
    fim = true;
    sonda.join();
    EXPECT_EQ(livre, 0);
}

TEST(PipeDoServico, UmaInstanciaPorVezOSegundoClienteEsperaOPrimeiro) {
    ServicoConsole s;
    HANDLE primeiro = abrir_pipe(s.pipe, GENERIC_READ | GENERIC_WRITE);
    ASSERT_NE(primeiro, INVALID_HANDLE_VALUE);
    HANDLE segundo = CreateFileW(s.pipe.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                 OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(segundo, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), DWORD{ERROR_PIPE_BUSY});
    DWORD n = 0;
    ASSERT_TRUE(WriteFile(primeiro, "{\"op\":\"ping\"}\n", 14, &n, nullptr));
    char resposta[256];
    ASSERT_TRUE(ReadFile(primeiro, resposta, sizeof resposta, &n, nullptr));
    EXPECT_EQ(std::string(resposta, n), "{\"ok\":true,\"resultado\":{\"versao\":\"0.1.0\"}}\n");
    CloseHandle(primeiro);
    EXPECT_EQ(pedir(s.pipe, {{"op", "ping"}})["ok"], true);
}

TEST(PipeDoServico, ClienteCaladoRecebePedidoInvalidoEOProximoEAtendido) {
    ServicoConsole s;
    auto calado = [&] {
        std::optional<plataforma::ConexaoLocal> c;
        esperar_ate([&] {
            if (auto r = plataforma::conectar_local(s.pipe)) c = std::move(*r);
            return c.has_value();
        });
        return c;
    }();
    ASSERT_TRUE(calado);
    // Nothing is sent: the server's bound on the request ends the wait.
    EXPECT_EQ(ler_ate_o_fim(*calado), "{\"erro\":\"pedido inválido\",\"ok\":false}\n");
    EXPECT_EQ(pedir(s.pipe, {{"op", "ping"}})["ok"], true);
}

TEST(ServicoConsole, DizAPastaDeProgramasNoErroPadrao) {
    ServicoConsole s;
    EXPECT_EQ(ler_arquivo(s.caixa / "erros.txt"),
              "[nuvra-dorvi-servico] console; programas em " + utf8(s.caixa / "apps") + "\n");
}

}  // namespace
}  // namespace nuvra::teste
