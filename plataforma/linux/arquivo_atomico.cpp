#include "plataforma/arquivo_atomico.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <system_error>

namespace nuvra::plataforma {

namespace {

Resultado<void> escrever_tudo(int descritor, std::string_view dados) {
    while (!dados.empty()) {
        ssize_t n = ::write(descritor, dados.data(), dados.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return falha(texto_erro_sistema(errno));
        }
        dados.remove_prefix(static_cast<std::size_t>(n));
    }
    return {};
}

void criar_pastas(const std::filesystem::path& pasta) {
    if (pasta.empty()) return;
    std::error_code ec;
    if (std::filesystem::is_directory(pasta, ec)) return;
    criar_pastas(pasta.parent_path());
    ::mkdir(pasta.c_str(), 0700);
}

}  // namespace

Resultado<void> substituir_arquivo(const std::filesystem::path& caminho,
                                   std::string_view conteudo) {
    criar_pastas(caminho.parent_path());
    // mkstemp gives a name nobody else holds, with mode 0600.
    std::string modelo = caminho.string() + ".XXXXXX";
    int descritor = ::mkostemp(modelo.data(), O_CLOEXEC);
    if (descritor < 0) return falha(texto_erro_sistema(errno));
    auto escrito = escrever_tudo(descritor, conteudo);
    if (escrito && ::fsync(descritor) != 0) escrito = falha(texto_erro_sistema(errno));
    if (::close(descritor) != 0 && escrito) escrito = falha(texto_erro_sistema(errno));
    if (escrito && ::rename(modelo.c_str(), caminho.c_str()) != 0)
        escrito = falha(texto_erro_sistema(errno));
    if (!escrito) ::unlink(modelo.c_str());
    return escrito;
}

}  // namespace nuvra::plataforma
