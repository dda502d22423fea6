// A request whose sender has ended before the service reads it, as when its process id may
// already be another process's: this process opens the pipe, hands the open pipe to a child of
// its own and ends; the child, once no process answers to its parent's id, sends ENTRADA and
// writes the reply to SAIDA.
//   cliente_que_sai PIPE ENTRADA SAIDA                      exit 0 once the child has started
//   cliente_que_sai --filho PIPE_HANDLE PAI_HANDLE PAI_ID ENTRADA SAIDA
#include <windows.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

namespace {

// Bounded: about 30 s in steps of 20 ms.
constexpr int tentativas = 1500;

HANDLE abrir_pipe(const wchar_t* nome) {
    SECURITY_ATTRIBUTES herdavel{sizeof herdavel, nullptr, TRUE};
    for (int i = 0; i < tentativas; ++i) {
        // As the app's client asks: the service may act as the client to read its files.
        HANDLE h = CreateFileW(nome, GENERIC_READ | GENERIC_WRITE, 0, &herdavel, OPEN_EXISTING,
                               SECURITY_SQOS_PRESENT | SECURITY_IMPERSONATION, nullptr);
        if (h != INVALID_HANDLE_VALUE) return h;
        Sleep(20);
    }
    return INVALID_HANDLE_VALUE;
}

int pai(const wchar_t* nome, const wchar_t* entrada, const wchar_t* saida) {
    HANDLE pipe = abrir_pipe(nome);
    if (pipe == INVALID_HANDLE_VALUE) return 3;
    HANDLE eu = nullptr;
    if (!DuplicateHandle(GetCurrentProcess(), GetCurrentProcess(), GetCurrentProcess(), &eu,
                         SYNCHRONIZE, TRUE, 0))
        return 4;
    wchar_t exe[MAX_PATH];
    if (GetModuleFileNameW(nullptr, exe, MAX_PATH) == 0) return 5;
    std::wstring linha = L"\"" + std::wstring(exe) + L"\" --filho " +
                         std::to_wstring(reinterpret_cast<std::uintptr_t>(pipe)) + L" " +
                         std::to_wstring(reinterpret_cast<std::uintptr_t>(eu)) + L" " +
                         std::to_wstring(GetCurrentProcessId()) + L" \"" + entrada + L"\" \"" +
                         saida + L"\"";
    STARTUPINFOW si{};
    si.cb = sizeof si;
    PROCESS_INFORMATION pi{};
    if (!CreateProcessW(exe, linha.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return 6;
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return 0;
}

HANDLE handle_de(const wchar_t* texto) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(std::stoull(texto)));
}

int filho(HANDLE pipe, HANDLE pai, DWORD id_pai, const wchar_t* entrada, const wchar_t* saida) {
    WaitForSingleObject(pai, 30'000);
    CloseHandle(pai);
    // Gone once whoever held it (the test) has let it go as well.
    for (int i = 0;; ++i) {
        HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, id_pai);
        if (h == nullptr) break;
        CloseHandle(h);
        if (i == tentativas) return 7;
        Sleep(20);
    }
    std::ifstream f(entrada, std::ios::binary);
    const std::string pedido{std::istreambuf_iterator<char>(f), {}};
    DWORD n = 0;
    if (!WriteFile(pipe, pedido.data(), static_cast<DWORD>(pedido.size()), &n, nullptr)) return 8;
    std::string resposta;
    char bloco[4096];
    while (ReadFile(pipe, bloco, sizeof bloco, &n, nullptr) && n > 0)
        resposta.append(bloco, n);
    std::ofstream(saida, std::ios::binary) << resposta;
    return 0;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc == 4) return pai(argv[1], argv[2], argv[3]);
    if (argc == 7 && std::wstring_view(argv[1]) == L"--filho")
        return filho(handle_de(argv[2]), handle_de(argv[3]),
                     static_cast<DWORD>(std::stoul(argv[4])), argv[5], argv[6]);
    return 2;
}
