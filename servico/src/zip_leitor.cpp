#include "servico/src/zip_leitor.h"

#include <zip.h>
#include <zlib.h>

#include <algorithm>
#include <vector>

#include "servico/src/nome_zip.h"

namespace nuvra::servico {

namespace {

constexpr std::size_t bloco_copia = 8'192;

std::unexpected<std::string> corrompido() {
    return falha(std::string(texto_pacote_corrompido));
}

// What the reader says about bad data, in the words the client expects.
std::string texto_falha_dados(zip_error_t* erro, std::uint16_t metodo) {
    switch (zip_error_code_zip(erro)) {
        case ZIP_ER_CRC:
            return "Invalid checksum";
        case ZIP_ER_ZLIB:
            return zip_error_code_system(erro) == Z_DATA_ERROR ? "corrupt deflate stream"
                                                               : "incomplete deflate stream";
        case ZIP_ER_EOF:
        case ZIP_ER_INCONS:
            if (metodo == ZIP_CM_DEFLATE) return "incomplete deflate stream";
            return std::string(texto_pacote_corrompido);
        default:
            return std::string(texto_pacote_corrompido);
    }
}

}  // namespace

struct LeitorZip::Estado {
    zip_t* zip = nullptr;
    std::vector<bool> nul_no_nome;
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
    // The library turns a NUL in a name into a space: the stored names tell them apart, and
    // must otherwise be the very names the library reads.
    auto brutos = nomes_brutos(bytes);
    const zip_int64_t n = zip_get_num_entries(estado->zip, 0);
    if (!brutos || n < 0 || brutos->size() != static_cast<std::uint64_t>(n)) return corrompido();
    for (zip_int64_t i = 0; i < n; ++i) {
        const char* nome = zip_get_name(estado->zip, static_cast<zip_uint64_t>(i), ZIP_FL_ENC_RAW);
        std::string bruto = (*brutos)[static_cast<std::size_t>(i)];
        const bool nul = bruto.find('\0') != std::string::npos;
        std::ranges::replace(bruto, '\0', ' ');
        if (nome == nullptr || bruto != nome) return corrompido();
        estado->nul_no_nome.push_back(nul);
    }
    return LeitorZip(std::move(estado));
}

std::uint64_t LeitorZip::quantas() const {
    return estado_->nul_no_nome.size();
}

Resultado<EntradaZip> LeitorZip::entrada(std::uint64_t indice) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(estado_->zip, indice, 0, &st) != 0) return corrompido();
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

Resultado<void> LeitorZip::copiar(
    std::uint64_t indice, const std::function<Resultado<void>(std::string_view)>& destino) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(estado_->zip, indice, 0, &st) != 0) return corrompido();
    zip_file_t* arquivo = zip_fopen_index(estado_->zip, indice, 0);
    if (arquivo == nullptr) return corrompido();
    struct Fechar {
        zip_file_t* f;
        ~Fechar() { zip_fclose(f); }
    } fechar{arquivo};
    char bloco[bloco_copia];
    std::uint64_t total = 0;
    for (;;) {
        const zip_int64_t lidos = zip_fread(arquivo, bloco, sizeof bloco);
        if (lidos < 0) return falha(texto_falha_dados(zip_file_get_error(arquivo), st.comp_method));
        if (lidos == 0) return {};
        total += static_cast<std::uint64_t>(lidos);
        // More data than the entry declares is a damaged header, whatever the checksum says.
        if (total > st.size) return corrompido();
        if (auto r = destino({bloco, static_cast<std::size_t>(lidos)}); !r) return r;
    }
}

}  // namespace nuvra::servico
