#include "servico/src/zip_leitor.h"

#include <algorithm>

#include "servico/src/zip_texto.h"

namespace nuvra::servico {

namespace {

constexpr std::uint16_t bit_cifrado = 0x0001, bit_utf8 = 0x0800;
constexpr unsigned sistema_unix = 3;

std::unexpected<std::string> corrompido() {
    return falha(std::string(texto_pacote_corrompido));
}

// The name as the format defines it: the Unicode Path field when it stands in, the stored
// bytes when the entry says they are UTF-8 or they are plain ASCII, code page 437 otherwise.
// A NUL reads as a space here; the entry says it held one.
std::string nome_de(const EntradaCentral& e) {
    if (e.nome_unicode) return *e.nome_unicode;
    std::string visto = e.nome;
    std::ranges::replace(visto, '\0', ' ');
    if ((e.bits & bit_utf8) || forma_do_texto(visto) == FormaTexto::ascii) return visto;
    return de_cp437(visto);
}

}  // namespace

LeitorZip::LeitorZip(std::string_view bytes, std::vector<EntradaCentral> central)
    : bytes_(bytes), central_(std::move(central)) {
    local_confere_.reserve(central_.size());
    for (const auto& e : central_)
        local_confere_.push_back(cabecalho_local_confere(bytes_, e));
}

Resultado<LeitorZip> LeitorZip::abrir(std::string_view bytes) {
    if (bytes.empty()) return corrompido();
    auto central = diretorio_central(bytes);
    if (!central || !sem_sobreposicao(bytes, *central)) return corrompido();
    return LeitorZip(bytes, std::move(*central));
}

Resultado<EntradaZip> LeitorZip::entrada(std::uint64_t indice) const {
    if (indice >= quantas() || !local_confere_[indice]) return corrompido();
    const auto& e = central_[indice];
    if (e.metodo != metodo_guardado && e.metodo != metodo_deflate) return corrompido();
    if (e.bits & bit_cifrado) return corrompido();
    EntradaZip r;
    r.nome = nome_de(e);
    r.nul_no_nome = e.nome.find('\0') != std::string::npos;
    if ((e.feita_por >> 8) == sistema_unix) r.bits_execucao = (e.atributos >> 16) & 0111;
    return r;
}

Resultado<DadosZip> LeitorZip::dados(std::uint64_t indice) const {
    if (indice >= quantas() || !local_confere_[indice]) return corrompido();
    const auto& e = central_[indice];
    const auto inicio = inicio_dos_dados(bytes_, e);
    if (!inicio || e.comprimido > bytes_.size() - *inicio) return corrompido();
    return DadosZip{bytes_.substr(*inicio, e.comprimido), e.tamanho, e.crc, e.metodo};
}

}  // namespace nuvra::servico
