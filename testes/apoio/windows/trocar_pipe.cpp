// The pipe end of the tests' second transport, run under Wine: one exchange with the service
// through the programs' own pipe client.
//   trocar_pipe --sondar PIPE            exit 0 when one open succeeds
//   trocar_pipe PIPE ENTRADA SAIDA       sends ENTRADA's bytes, writes the reply to its end to
//                                        SAIDA; exit 3 when no open succeeds in about 10 s
#include <windows.h>

#include <fstream>
#include <iterator>
#include <string>
#include <string_view>

#include "plataforma/socket_local.h"
#include "testes/apoio/troca.h"

namespace plataforma = nuvra::plataforma;

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring_view(argv[1]) == L"--sondar")
        return plataforma::conectar_local(argv[2]) ? 0 : 1;
    if (argc != 4) return 2;
    std::ifstream entrada(argv[2], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(entrada), {}};
    const auto resposta = nuvra::teste::trocar_bytes(argv[1], bytes, false);
    if (!resposta) return 3;
    std::ofstream(argv[3], std::ios::binary) << *resposta;
    return 0;
}
