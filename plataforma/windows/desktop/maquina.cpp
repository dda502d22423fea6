#include "plataforma/maquina.h"

#include <windows.h>

#include <sodium.h>

#include <array>

#include "base/windows/texto_largo.h"

namespace nuvra::plataforma {

namespace {

// Keys the hash of the system's machine GUID, so the raw GUID never leaves the computer.
constexpr std::array<unsigned char, 16> chave_do_app = {
    0x89, 0xd2, 0xf7, 0xb0, 0x64, 0x52, 0x4e, 0x0f, 0x97, 0xc0, 0xd5, 0xc7, 0xc5, 0xaf, 0x88, 0x41};

std::optional<std::wstring> guid_da_maquina() {
    wchar_t valor[128] = {};
    DWORD tamanho = sizeof valor;
    // The 64-bit view: that is where Windows keeps it, whatever this process's bitness.
    if (RegGetValueW(HKEY_LOCAL_MACHINE, L"SOFTWARE\\Microsoft\\Cryptography", L"MachineGuid",
                     RRF_RT_REG_SZ | RRF_SUBKEY_WOW6464KEY, nullptr, valor,
                     &tamanho) != ERROR_SUCCESS ||
        valor[0] == L'\0')
        return std::nullopt;
    return std::wstring(valor);
}

std::wstring nome_netbios() {
    wchar_t nome[MAX_COMPUTERNAME_LENGTH + 1] = {};
    DWORD tamanho = MAX_COMPUTERNAME_LENGTH + 1;
    return GetComputerNameW(nome, &tamanho) ? std::wstring(nome, tamanho) : std::wstring();
}

}  // namespace

// Windows names the computer to the server through COMPUTERNAME alone; without it the core's
// own default name stands.
std::optional<std::string> nome_do_host() {
    return std::nullopt;
}

std::string identificador_da_maquina() {
    // Without a machine GUID the computer's name is the most stable thing left.
    const std::wstring origem = guid_da_maquina().value_or(nome_netbios());
    std::array<unsigned char, 16> hash{};
    crypto_generichash(hash.data(), hash.size(),
                       reinterpret_cast<const unsigned char*>(origem.data()),
                       origem.size() * sizeof(wchar_t), chave_do_app.data(), chave_do_app.size());
    std::array<char, 33> texto{};
    sodium_bin2hex(texto.data(), texto.size(), hash.data(), hash.size());
    return texto.data();
}

}  // namespace nuvra::plataforma
