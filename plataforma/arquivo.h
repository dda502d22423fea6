// Files beyond std::filesystem: reading a whole file once, the three ways a file is written
// (with an exact mode, replaced atomically, private in a shared folder), swapping two folders
// in one step, removing a tree without following its links, and how this system compares
// the names in a folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/resultado.h"

namespace nuvra::plataforma {

enum class FalhaLeitura { nao_encontrado, invalido, ilegivel };

// A file's bytes, read once, in memory of their own. Packages reach 4 GiB and fresh memory is
// slow to touch, so it is asked for in large pages and never cleared first.
class Bytes {
  public:
    Bytes() = default;
    Bytes(Bytes&& outro) noexcept;
    Bytes& operator=(Bytes&& outro) noexcept;
    Bytes(const Bytes&) = delete;
    Bytes& operator=(const Bytes&) = delete;
    ~Bytes();

    std::string_view vista() const { return {dados_, tamanho_}; }

  private:
    friend std::expected<Bytes, FalhaLeitura> ler_arquivo_regular(
        const std::filesystem::path&, std::uint64_t, const std::function<void(std::string_view)>&);
    char* dados_ = nullptr;
    std::size_t tamanho_ = 0, reservado_ = 0;
};

// Follows links. No metadata → nao_encontrado; not a regular file, or larger than `limite`
// → invalido; opening or reading fails → ilegivel. A file swapped for a fifo or device between
// the checks never blocks the read. `em_ordem`, when given, gets the bytes from the start in
// consecutive pieces as soon as they are in, while the rest is still being read (a digest of
// a large file then costs hardly more than the reading); after a failure it may have seen
// only a part.
[[nodiscard]] std::expected<Bytes, FalhaLeitura> ler_arquivo_regular(
    const std::filesystem::path& caminho, std::uint64_t limite,
    const std::function<void(std::string_view)>& em_ordem = {});

// Hands the file to `bloco` piece by piece, with the checks and failures of
// ler_arquivo_regular, so that a large file needs no memory of its size.
[[nodiscard]] std::expected<void, FalhaLeitura> ler_em_blocos(
    const std::filesystem::path& caminho, std::uint64_t limite,
    const std::function<void(std::string_view)>& bloco);

class ArquivoNovo {
  public:
    // Creates the file or truncates an existing one; a link at the path is refused, not followed.
    [[nodiscard]] static Resultado<ArquivoNovo> criar(const std::filesystem::path& caminho,
                                                      unsigned modo);
    ArquivoNovo(ArquivoNovo&& outro) noexcept;
    ArquivoNovo& operator=(ArquivoNovo&&) = delete;
    ArquivoNovo(const ArquivoNovo&) = delete;
    ~ArquivoNovo();

    [[nodiscard]] Resultado<void> escrever(std::string_view bytes);
    // What was written reaches the disk.
    [[nodiscard]] Resultado<void> assentar();
    // Starts sending what was written to the disk, without waiting: a later flush of the
    // whole folder then finds most of it done. Nothing is reported; that flush does.
    void comecar_a_assentar();
    // Sets the mode exactly (no umask) and closes.
    [[nodiscard]] Resultado<void> fechar();

    // The open file as the system knows it; only plataforma/ sees its insides.
    struct Estado;
    explicit ArquivoNovo(std::unique_ptr<Estado> estado);

  private:
    std::unique_ptr<Estado> estado_;
};

// Writes `conteudo` to a fresh file beside `caminho` (owner read and write only), flushes it
// to disk and renames it over `caminho`, so a reader sees the old or the new content. Creates
// the missing parent folders (owner only).
Resultado<void> substituir_arquivo(const std::filesystem::path& caminho, std::string_view conteudo);

// Appends `bytes` to the file, creating it when it is missing but never its folder. On Linux a
// link in its place is refused, not followed. While it is open, other processes may still read,
// write, rename or delete it.
Resultado<void> acrescentar_arquivo(const std::filesystem::path& caminho, std::string_view bytes);

// For a fixed name in a folder that other users share (the temporary folder): removes whatever
// has that name, then creates the file afresh, readable by its owner alone, refusing to follow a
// link or to reuse a file planted in between, and writes `bytes` to it. A file that could not be
// written whole is removed again.
Resultado<void> gravar_arquivo_privado(const std::filesystem::path& caminho,
                                       std::string_view bytes);

// Exchanges the two existing paths atomically, so each name always names a complete folder.
[[nodiscard]] Resultado<void> trocar_pastas(const std::filesystem::path& a,
                                            const std::filesystem::path& b);

// Removes `caminho` with everything below it. A link (a symbolic link, a junction or any other
// reparse point) is removed itself and never entered, wherever it stands, so nothing outside
// the tree is touched. The number of entries removed: 0 when nothing was at `caminho`. A
// failure may leave part of the tree removed.
[[nodiscard]] Resultado<std::uintmax_t> remover_arvore(const std::filesystem::path& caminho);

// True where file names follow Windows' rules (devices in every folder, trailing points and
// spaces dropped, letter case ignored).
bool nomes_como_no_windows();

// True when Windows takes this path component for a device, in every folder: CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, COM0 to COM9 and LPT0 to LPT9 (with ¹ ² ³ too), in any letter case,
// whatever follows a point and whatever spaces stand before it.
bool dispositivo_do_windows(std::string_view parte);
// True when this system would open a device, not a file, for that component.
inline bool nome_de_dispositivo(std::string_view parte) {
    return nomes_como_no_windows() && dispositivo_do_windows(parte);
}

// The form of the UTF-8 name under which this system's folders tell names apart: two names
// with the same key are one entry of a folder. Where letter case counts, the name itself.
std::string chave_de_nome(std::string_view nome);
// True when the two names are one entry of a folder here.
inline bool mesmo_nome(std::string_view a, std::string_view b) {
    return chave_de_nome(a) == chave_de_nome(b);
}

}  // namespace nuvra::plataforma
