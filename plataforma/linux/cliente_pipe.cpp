#include "plataforma/cliente_pipe.h"

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace nuvra::plataforma {

ConexaoPipe::~ConexaoPipe() {
    if (fd_ >= 0) close(fd_);
}

Resultado<void> ConexaoPipe::escrever(std::string_view texto) {
    while (!texto.empty()) {
        const ssize_t n = send(fd_, texto.data(), texto.size(), MSG_NOSIGNAL);
        if (n < 0) {
            if (errno == EINTR) continue;
            return falha(texto_erro_sistema(errno));
        }
        texto.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

Resultado<std::string> ConexaoPipe::ler_linha() {
    std::string linha;
    char pedaco[8192];
    for (;;) {
        const ssize_t n = recv(fd_, pedaco, sizeof pedaco, 0);
        if (n < 0) {
            if (errno == EINTR) continue;
            if (errno == ECONNRESET || errno == EPIPE) return linha;
            return falha(texto_erro_sistema(errno));
        }
        if (n == 0) return linha;
        std::string_view lido(pedaco, static_cast<std::size_t>(n));
        if (auto fim = lido.find('\n'); fim != std::string_view::npos) {
            linha.append(lido.substr(0, fim + 1));
            return linha;
        }
        linha.append(lido);
    }
}

Resultado<ConexaoPipe> conectar_pipe(const std::filesystem::path& caminho) {
    sockaddr_un endereco{};
    endereco.sun_family = AF_UNIX;
    const std::string& texto = caminho.native();
    if (texto.size() >= sizeof endereco.sun_path) return falha(texto_erro_sistema(ENAMETOOLONG));
    std::memcpy(endereco.sun_path, texto.c_str(), texto.size() + 1);
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return falha(texto_erro_sistema(errno));
    ConexaoPipe conexao(fd);
    if (connect(fd, reinterpret_cast<const sockaddr*>(&endereco), sizeof endereco) != 0) {
        return falha(texto_erro_sistema(errno));
    }
    return conexao;
}

}  // namespace nuvra::plataforma
