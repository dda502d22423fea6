// File operations beyond std::filesystem: reading a whole file once, creating a file with an
// exact mode without following links, and swapping two folders in one step.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

#include "comum/resultado.h"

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
std::expected<Bytes, FalhaLeitura> ler_arquivo_regular(
    const std::filesystem::path& caminho, std::uint64_t limite,
    const std::function<void(std::string_view)>& em_ordem = {});

// Hands the file to `bloco` piece by piece, with the checks and failures of
// ler_arquivo_regular, so that a large file needs no memory of its size.
std::expected<void, FalhaLeitura> ler_em_blocos(const std::filesystem::path& caminho,
                                                std::uint64_t limite,
                                                const std::function<void(std::string_view)>& bloco);

class ArquivoNovo {
  public:
    // Creates the file or truncates an existing one; a link at the path is refused, not followed.
    static Resultado<ArquivoNovo> criar(const std::filesystem::path& caminho, unsigned modo);
    ArquivoNovo(ArquivoNovo&& outro) noexcept;
    ArquivoNovo& operator=(ArquivoNovo&&) = delete;
    ArquivoNovo(const ArquivoNovo&) = delete;
    ~ArquivoNovo();

    Resultado<void> escrever(std::string_view bytes);
    // What was written reaches the disk.
    Resultado<void> assentar();
    // Starts sending what was written to the disk, without waiting: a later flush of the
    // whole folder then finds most of it done. Nothing is reported; that flush does.
    void comecar_a_assentar();
    // Sets the mode exactly (no umask) and closes.
    Resultado<void> fechar();

  private:
    ArquivoNovo(int fd, unsigned modo) : fd_(fd), modo_(modo) {}
    int fd_ = -1;
    unsigned modo_ = 0;
};

// Exchanges the two existing paths atomically, so each name always names a complete folder.
Resultado<void> trocar_pastas(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace nuvra::plataforma
