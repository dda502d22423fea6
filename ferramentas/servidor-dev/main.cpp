// The maker's-server stand-in: serves on 127.0.0.1 and prints its port on one line.
//   servidor_dev [--porta N] [--dados PASTA] [--chave-catalogo ARQUIVO] [--https CERT CHAVE]
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>

#include "ferramentas/servidor-dev/rotas.h"

namespace {

int uso() {
    std::cerr << "uso: servidor_dev [--porta N] [--dados PASTA] [--chave-catalogo ARQUIVO] "
                 "[--https CERTIFICADO CHAVE]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    nuvra::servidor_dev::Opcoes opcoes{.dados = ".", .chave_catalogo = NUVRA_SEMENTE_DEV};
    int porta = 0;
    std::string certificado, chave;
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        const bool tem_valor = i + 1 < argc;
        if (arg == "--porta" && tem_valor) {
            porta = std::atoi(argv[++i]);
        } else if (arg == "--dados" && tem_valor) {
            opcoes.dados = argv[++i];
        } else if (arg == "--chave-catalogo" && tem_valor) {
            opcoes.chave_catalogo = argv[++i];
        } else if (arg == "--https" && i + 2 < argc) {
            certificado = argv[++i];
            chave = argv[++i];
        } else {
            return uso();
        }
    }

    std::unique_ptr<httplib::Server> servidor;
    if (certificado.empty()) {
        servidor = std::make_unique<httplib::Server>();
    } else {
        auto seguro = std::make_unique<httplib::SSLServer>(certificado.c_str(), chave.c_str());
        if (!seguro->is_valid()) {
            std::cerr << "servidor_dev: certificado ou chave inválidos\n";
            return 1;
        }
        servidor = std::move(seguro);
    }
    const std::string host = "127.0.0.1";
    if (porta == 0) {
        porta = servidor->bind_to_any_port(host);
    } else if (!servidor->bind_to_port(host, porta)) {
        porta = -1;
    }
    if (porta <= 0) {
        std::cerr << "servidor_dev: não consegui abrir a porta\n";
        return 1;
    }
    opcoes.endereco = std::string(certificado.empty() ? "http" : "https") + "://" + host + ":" +
                      std::to_string(porta);

    nuvra::servidor_dev::registrar_catalogo(*servidor, opcoes);
    nuvra::servidor_dev::registrar_atualizacao(*servidor, opcoes);
    nuvra::servidor_dev::registrar_conta(*servidor, opcoes);
    nuvra::servidor_dev::registrar_cru(*servidor, opcoes);

    std::cout << porta << std::endl;
    return servidor->listen_after_bind() ? 0 : 1;
}
