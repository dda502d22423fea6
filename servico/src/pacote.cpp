#include "servico/src/pacote.h"

#include <system_error>

#include "comum/caminho_texto.h"
#include "comum/regras.h"
#include "plataforma/arquivo.h"
#include "plataforma/disco.h"
#include "servico/src/desempacotar.h"
#include "servico/src/nome_zip.h"
#include "servico/src/registro.h"

namespace nuvra::servico {

namespace fs = std::filesystem;

namespace {

constexpr unsigned modo_executavel = 0755;

std::unexpected<std::string> erro_sistema(const std::error_code& ec) {
    return falha(texto_erro_sistema(ec));
}

// Every removal goes through remover_arvore, which takes a link away and never what it points
// to: a program may leave links to the user's folders among its files.
void remover(const fs::path& caminho) {
    (void)plataforma::remover_arvore(caminho);
}

// Puts the staging folder in place of the version folder. An existing version folder is
// swapped out in one step, so the name never stands empty or half-filled; its copy is left under
// the staging name until the record names the new version. True when a copy was swapped out.
Resultado<bool> por_no_lugar(const fs::path& staging, const fs::path& versao) {
    std::error_code ec;
    if (fs::is_directory(fs::symlink_status(versao, ec))) {
        if (auto r = plataforma::trocar_pastas(staging, versao); !r)
            return std::unexpected(r.error());
        return true;
    }
    remover(versao);
    fs::rename(staging, versao, ec);
    if (ec) return erro_sistema(ec);
    return false;
}

// Before the staging folder took a name no version can have, it was the version followed by
// ".instalando", which is itself a valid version: such a folder goes only when the record
// keeps no version of that name.
void remover_staging_antigo(const fs::path& pasta, std::string_view versao,
                            const std::optional<Instalado>& registro) {
    const std::string antigo = std::string(versao) + ".instalando";
    if (registro && (plataforma::mesmo_nome(registro->versao, antigo) ||
                     (registro->anterior && plataforma::mesmo_nome(*registro->anterior, antigo))))
        return;
    remover(pasta / antigo);
}

}  // namespace

std::string pasta_staging(std::string_view versao) {
    return std::string(versao) + "~instalando";
}

std::optional<std::string> versao_anterior(const std::optional<std::string>& anterior,
                                           std::string_view nova) {
    // Where folders ignore case, "1.0-rc" and "1.0-RC" are one folder: the new version took
    // its place, so nothing of the former one is kept.
    if (!anterior || plataforma::mesmo_nome(*anterior, nova)) return std::nullopt;
    return anterior;
}

void limpar_versoes(const fs::path& pasta_programa, std::string_view versao,
                    const std::optional<std::string>& anterior) {
    std::error_code ec;
    fs::directory_iterator it(pasta_programa, ec);
    if (ec) return;
    for (const auto& item : it) {
        const std::string nome = texto_de_caminho(item.path().filename()).value_or("");
        std::error_code ec_item;
        if (!fs::is_directory(item.status(ec_item)) || ec_item) continue;
        if (plataforma::mesmo_nome(nome, versao) ||
            (anterior && plataforma::mesmo_nome(nome, *anterior)))
            continue;
        remover(item.path());
    }
}

Resultado<Instalado> instalar_pacote(const fs::path& programas, const AppCatalogo& entrada,
                                     std::string_view pacote) {
    // Both become folder names: on Windows "CON" or "NUL.1" would name a device instead.
    const auto regras = regras_deste_sistema();
    if (!id_valido(entrada.id) || !versao_valida(entrada.versao) ||
        !parte_valida(entrada.id, regras) || !parte_valida(entrada.versao, regras))
        return falha("Pacote inválido.");
    const fs::path pasta = pasta_programa(programas, entrada.id);
    const fs::path versao = pasta / entrada.versao;
    const fs::path staging = pasta / pasta_staging(entrada.versao);
    const auto anterior_registro = registro_atual(pasta);

    std::error_code ec;
    remover(staging);
    remover_staging_antigo(pasta, entrada.versao, anterior_registro);
    // A failed install takes its staging folder away before it answers: left behind, what it
    // holds would keep a full disk full and fail every later install too.
    const auto desistir = [&](std::string erro) {
        remover(staging);
        return std::unexpected(std::move(erro));
    };
    fs::create_directories(staging, ec);
    if (ec) return desistir(texto_erro_sistema(ec));

    // Step 5. Every file and folder is on disk before any rename makes them current, so a
    // power loss never leaves a record naming a version whose files were still in memory.
    if (auto r = desempacotar(pacote, staging); !r) return desistir(r.error());

    const fs::path exe = staging / caminho_exe(entrada.exe);
    if (!fs::is_regular_file(exe, ec)) return desistir("O pacote não tem o programa esperado.");
    // A package made where files carry no modes must still run.
    fs::permissions(exe, static_cast<fs::perms>(modo_executavel), ec);
    if (auto r = plataforma::assentar_arquivo(exe); !r) return desistir(r.error());

    const auto trocada = por_no_lugar(staging, versao);
    if (!trocada) return desistir(trocada.error());
    // Until the record names the new version, a failure puts the folder back as it was: the
    // copy swapped out returns, a new version folder goes.
    const auto desfazer = [&](std::string erro) {
        if (*trocada) {
            (void)plataforma::trocar_pastas(staging, versao);
        } else {
            remover(versao);
        }
        return desistir(std::move(erro));
    };
    // The version folder's new name is on disk before the record that names it.
    if (auto r = plataforma::assentar_entradas(pasta); !r) return desfazer(r.error());

    Instalado registro{
        entrada.versao, entrada.exe,
        versao_anterior(anterior_registro ? std::optional(anterior_registro->versao) : std::nullopt,
                        entrada.versao),
        false};
    if (auto r = gravar_instalado(pasta, registro); !r) return desfazer(r.error());
    remover(staging);
    limpar_versoes(pasta, registro.versao, registro.anterior);
    return registro;
}

}  // namespace nuvra::servico
