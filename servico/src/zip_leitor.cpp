#include "servico/src/zip_leitor.h"

#include <zip.h>

#include <algorithm>
#include <optional>
#include <vector>

#include "servico/src/zip_diretorio.h"

namespace nuvra::servico {

namespace {

std::unexpected<std::string> corrompido() {
    return falha(std::string(texto_pacote_corrompido));
}

// The name the library shows for an entry (a NUL turned into a space), when it agrees with the
// stored one or with the Unicode Path field that stands in for it; whether that name has a NUL.
std::optional<bool> nome_confere(const char* da_biblioteca, const EntradaCentral& e) {
    if (da_biblioteca == nullptr) return std::nullopt;
    for (const auto* nome : {&e.nome, e.nome_unicode ? &*e.nome_unicode : nullptr}) {
        if (nome == nullptr) continue;
        std::string visto = *nome;
        std::ranges::replace(visto, '\0', ' ');
        if (visto == da_biblioteca) return nome->find('\0') != std::string::npos;
    }
    return std::nullopt;
}

}  // namespace

struct LeitorZip::Estado {
    zip_t* zip = nullptr;
    std::string_view bytes;
    std::vector<EntradaCentral> central;
    std::vector<bool> nul_no_nome, local_confere;
    ~Estado() {
        if (zip != nullptr) zip_discard(zip);
    }
};

LeitorZip::LeitorZip(std::unique_ptr<Estado> estado) : estado_(std::move(estado)) {}
LeitorZip::LeitorZip(LeitorZip&&) noexcept = default;
LeitorZip::~LeitorZip() = default;

Resultado<LeitorZip> LeitorZip::abrir(std::string_view bytes) {
    if (bytes.empty()) return corrompido();
    zip_error_t erro;
    zip_error_init(&erro);
    zip_source_t* fonte = zip_source_buffer_create(bytes.data(), bytes.size(), 0, &erro);
    if (fonte == nullptr) return corrompido();
    auto estado = std::make_unique<Estado>();
    estado->zip = zip_open_from_source(fonte, ZIP_RDONLY, &erro);
    zip_error_fini(&erro);
    if (estado->zip == nullptr) {
        zip_source_free(fonte);
        return corrompido();
    }
    // The library turns a NUL in a name into a space, and reads no local header but for its
    // lengths: the archive's own records fill these gaps, and must describe the very entries
    // the library reads.
    const auto central = diretorio_central(bytes);
    const zip_int64_t n = zip_get_num_entries(estado->zip, 0);
    if (!central || n < 0 || central->size() != static_cast<std::uint64_t>(n) ||
        !sem_sobreposicao(bytes, *central))
        return corrompido();
    for (zip_int64_t i = 0; i < n; ++i) {
        const auto indice = static_cast<zip_uint64_t>(i);
        const auto& e = (*central)[static_cast<std::size_t>(i)];
        const auto nul = nome_confere(zip_get_name(estado->zip, indice, ZIP_FL_ENC_RAW), e);
        zip_stat_t st;
        zip_stat_init(&st);
        if (!nul || zip_stat_index(estado->zip, indice, ZIP_FL_ENC_RAW, &st) != 0 ||
            !(st.valid & ZIP_STAT_COMP_METHOD) || st.comp_method != e.metodo)
            return corrompido();
        estado->nul_no_nome.push_back(*nul);
        estado->local_confere.push_back(cabecalho_local_confere(bytes, e));
    }
    estado->bytes = bytes;
    estado->central = std::move(*central);
    return LeitorZip(std::move(estado));
}

std::uint64_t LeitorZip::quantas() const {
    return estado_->nul_no_nome.size();
}

Resultado<EntradaZip> LeitorZip::entrada(std::uint64_t indice) const {
    if (indice >= quantas() || !estado_->local_confere[indice]) return corrompido();
    zip_stat_t st;
    zip_stat_init(&st);
    // The name is UTF-8 only when the entry says so; otherwise code page 437.
    if (zip_stat_index(estado_->zip, indice, ZIP_FL_ENC_STRICT, &st) != 0) return corrompido();
    const auto precisa = ZIP_STAT_NAME | ZIP_STAT_SIZE | ZIP_STAT_COMP_METHOD;
    if ((st.valid & precisa) != precisa) return corrompido();
    if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) return corrompido();
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        return corrompido();
    EntradaZip e;
    e.nome = st.name;
    e.nul_no_nome = estado_->nul_no_nome[indice];
    zip_uint8_t sistema = 0;
    zip_uint32_t atributos = 0;
    if (zip_file_get_external_attributes(estado_->zip, indice, 0, &sistema, &atributos) == 0 &&
        sistema == ZIP_OPSYS_UNIX)
        e.bits_execucao = (atributos >> 16) & 0111;
    return e;
}

Resultado<DadosZip> LeitorZip::dados(std::uint64_t indice) const {
    if (indice >= quantas() || !estado_->local_confere[indice]) return corrompido();
    const auto& e = estado_->central[indice];
    const auto inicio = inicio_dos_dados(estado_->bytes, e);
    if (!inicio || e.comprimido > estado_->bytes.size() - *inicio) return corrompido();
    return DadosZip{estado_->bytes.substr(*inicio, e.comprimido), e.tamanho, e.crc, e.metodo};
}

}  // namespace nuvra::servico
