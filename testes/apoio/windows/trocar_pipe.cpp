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

namespace plataforma = nuvra::plataforma;

int wmain(int argc, wchar_t** argv) {
    if (argc == 3 && std::wstring_view(argv[1]) == L"--sondar")
        return plataforma::conectar_local(argv[2]) ? 0 : 1;
    if (argc != 4) return 2;
    std::ifstream entrada(argv[2], std::ios::binary);
    const std::string bytes{std::istreambuf_iterator<char>(entrada), {}};
    std::optional<plataforma::ConexaoLocal> conexao;
    for (int i = 0; i < 101 && !conexao; ++i) {
        if (auto c = plataforma::conectar_local(argv[1]))
            conexao = std::move(*c);
        else
            Sleep(100);
    }
    if (!conexao) return 3;
    (void)conexao->escrever(bytes);
    std::string resposta;
    char bloco[8192];
    for (;;) {
        auto n = conexao->ler(bloco, sizeof bloco);
        if (!n || *n == 0) break;
        resposta.append(bloco, *n);
    }
    std::ofstream(argv[3], std::ios::binary) << resposta;
    return 0;
}
