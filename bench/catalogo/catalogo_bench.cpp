// Verifying and reading a signed 10,000-entry catalogue (about 3.8 MB) in a fresh process, as the
// service does for each install request (the signed message joined from the request's manifest)
// and as the app does (the message laid out where the manifest was read), against a plain JSON
// parse of the same text in a fresh process of its own; and the same from the app's envelope
// (/api/catalogo: the manifest carried as a JSON string) against a plain parse of the envelope and
// then of its manifest, also with the body gathered first from 16 KiB pieces as the app keeps it
// while it arrives. All run alternately in the same run, which prints medians and the ratios.
// Last, the memory an unsigned 60 MiB manifest whose first entry is short costs before its
// verdict, in both programs.
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sodium.h>
#include <nlohmann/json.hpp>

#include "comum/base64.h"
#include "comum/catalogo_etapas.h"
#include "comum/configuracao.h"
#include "dorvi/src/catalogo_servidor.h"
#include "ferramentas/chaves-dev/assinar.h"
#include "plataforma/memoria.h"

namespace fs = std::filesystem;

namespace {

std::string ler(const fs::path& arquivo) {
    std::string s(fs::file_size(arquivo), '\0');
    std::ifstream(arquivo, std::ios::binary).read(s.data(), static_cast<std::streamsize>(s.size()));
    return s;
}

// Entries shaped like a real catalogue: texts with accents and escapes, fractional hues.
std::string fazer_manifesto(int entradas) {
    std::string m = "{\n  \"apps\": [\n";
    char linha[1024];
    for (int i = 0; i < entradas; ++i) {
        std::snprintf(
            linha, sizeof linha,
            "    {\"id\": \"programa-%05d\", \"nome\": \"Programa %d \\u2014 Editor\", "
            "\"descricao\": \"Editor com corre\xC3\xA7\xC3\xA3o e \\\"temas\\\".\", \"matiz\": "
            "%d.%d, "
            "\"versao\": \"%d.%d.%d\", \"url\": "
            "\"https://dl.nuvra.example/programa-%05d/%d.%d.%d.zip\", "
            "\"sha256\": \"%064x\", \"tamanho\": %d, \"exe\": \"bin\\\\programa-%05d.exe\", "
            "\"notas\": \"Corre\xC3\xA7\xC3\xB5"
            "es de falhas.\"}%s\n",
            i, i, i % 360, i % 10, i % 7, i % 13, i % 100, i, i % 7, i % 13, i % 100, i,
            1000000 + i * 37, i, i + 1 < entradas ? "," : "");
        m += linha;
    }
    return m + "  ]\n}\n";
}

double ms_desde(std::chrono::steady_clock::time_point t) {
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t).count();
}

long faltas_de_pagina() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_minflt;
}

long pico_kib() {
    rusage uso{};
    getrusage(RUSAGE_SELF, &uso);
    return uso.ru_maxrss;
}

// The growth of this process's peak memory while an unsigned 60 MiB manifest is refused, as the
// service gets it in a request and as the app gets it in an envelope; prints "ms MiB".
int sem_assinatura(const std::string& modo, const fs::path& pasta) {
    const std::string assinatura = ler(pasta / "assinatura");
    const std::string texto =
        ler(pasta / (modo == "sem_assinatura_app" ? "envelope60.json" : "manifesto60.json"));
    const long antes = pico_kib();
    const auto t = std::chrono::steady_clock::now();
    const bool recusado =
        modo == "sem_assinatura_app"
            ? nuvra::dorvi::ler_envelope(texto) ==
                  nuvra::falha(std::string(nuvra::texto_sem_assinatura))
            : nuvra::verificar_catalogo(nuvra::mensagem_catalogo(texto), assinatura) ==
                  nuvra::falha(std::string(nuvra::texto_sem_assinatura));
    const double ms = ms_desde(t);
    std::printf("%.3f %ld\n", ms, (pico_kib() - antes) / 1024);
    return recusado ? 0 : 1;
}

// One timed call in this process; prints "ms faults".
int filho(const std::string& modo, const fs::path& pasta) {
    if (modo.starts_with("sem_assinatura")) return sem_assinatura(modo, pasta);
    const std::string manifesto = ler(pasta / "manifesto.json");
    const std::string assinatura = ler(pasta / "assinatura");
    const std::string envelope = ler(pasta / "envelope.json");
    // The signed message, laid out before the clock starts where the call takes it so.
    const std::string mensagem = nuvra::mensagem_catalogo(manifesto);
    const auto chave = nuvra::decodificar_base64url(nuvra::config::chave_catalogo);
    const auto rs = nuvra::decodificar_base64url(assinatura);
    if (!nuvra::iniciar_sodio() || !chave || !rs) return 1;
    const long faltas = faltas_de_pagina();
    const auto t = std::chrono::steady_clock::now();
    bool ok = false;
    if (modo == "nosso") {
        const auto apps = nuvra::verificar_catalogo(mensagem, assinatura);
        ok = apps && apps->size() == 10000;
    } else if (modo == "servico") {
        const auto apps =
            nuvra::verificar_catalogo(nuvra::mensagem_catalogo(manifesto), assinatura);
        ok = apps && apps->size() == 10000;
    } else if (modo == "leitura" || modo == "no_lugar") {
        const auto apps = nuvra::ler_manifesto(manifesto);
        ok = apps && apps->size() == 10000;
    } else if (modo == "assinatura") {
        ok = nuvra::verificar_assinatura(nuvra::config::chave_catalogo,
                                         nuvra::config::prefixo_catalogo, manifesto, assinatura);
    } else if (modo == "sodio") {
        const auto b = [](const std::string& texto) {
            return reinterpret_cast<const unsigned char*>(texto.data());
        };
        ok = crypto_sign_verify_detached(b(*rs), b(mensagem), mensagem.size(), b(*chave)) == 0;
    } else if (modo == "envelope") {
        const auto catalogo = nuvra::dorvi::ler_envelope(envelope);
        ok = catalogo && catalogo->apps.size() == 10000;
    } else if (modo == "envelope_pedacos") {
        nuvra::plataforma::MemoriaCrescente corpo;
        for (std::size_t i = 0; i < envelope.size(); i += 16384)
            if (!corpo.acrescentar(std::string_view(envelope).substr(i, 16384))) return 1;
        const auto catalogo = nuvra::dorvi::ler_envelope(corpo.dados());
        ok = catalogo && catalogo->apps.size() == 10000;
    } else if (modo == "referencia_envelope") {
        const auto e = nlohmann::json::parse(envelope, nullptr, false);
        const auto m = e.is_object() && e["manifesto"].is_string()
                           ? nlohmann::json::parse(e["manifesto"].get_ref<const std::string&>(),
                                                   nullptr, false)
                           : nlohmann::json();
        ok = m.is_object() && m["apps"].size() == 10000;
    } else {
        const auto j = nlohmann::json::parse(manifesto, nullptr, false);
        ok = j.is_object() && j["apps"].size() == 10000;
    }
    const double ms = ms_desde(t);
    std::printf("%.3f %ld\n", ms, faltas_de_pagina() - faltas);
    return ok ? 0 : 1;
}

struct Medida {
    double ms;
    long faltas;
};

Medida rodar(const char* eu, const std::string& modo, const fs::path& pasta) {
    const std::string cmd = std::string(eu) + " --filho " + modo + " '" + pasta.string() + "'";
    FILE* p = popen(cmd.c_str(), "r");
    Medida m{-1, 0};
    if (!p || std::fscanf(p, "%lf %ld", &m.ms, &m.faltas) != 2 || pclose(p) != 0) {
        std::fprintf(stderr, "falhou: %s\n", cmd.c_str());
        std::exit(1);
    }
    return m;
}

Medida mediana(std::vector<Medida> v) {
    std::sort(v.begin(), v.end(), [](auto& a, auto& b) { return a.ms < b.ms; });
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string(argv[1]) == "--filho") return filho(argv[2], argv[3]);
    const int rodadas = argc > 1 ? std::atoi(argv[1]) : 21;

    const fs::path pasta = fs::temp_directory_path() / "nuvra-bench-catalogo";
    fs::create_directories(pasta);
    const std::string manifesto = fazer_manifesto(10000);
    const auto assinatura = nuvra::dev::assinar_catalogo(
        ler(SEMENTE_CATALOGO), nuvra::config::prefixo_catalogo, manifesto);
    if (!assinatura) return std::fprintf(stderr, "%s\n", assinatura.error().c_str()), 1;
    std::ofstream(pasta / "manifesto.json", std::ios::binary) << manifesto;
    std::ofstream(pasta / "assinatura", std::ios::binary) << *assinatura;
    std::ofstream(pasta / "envelope.json", std::ios::binary)
        << nlohmann::json{{"manifesto", manifesto}, {"assinatura", *assinatura}}.dump();
    {
        // 60 MiB whose first entry is short, signed by nobody.
        std::string grande = "{\"apps\":[[\"a\",\"A\",\"\",0,\"1\",\"u\",\"s\",0,\"e\"]";
        while (grande.size() < (60u << 20))
            grande += ",[\"a\",\"" + std::string(400, 'x') + "\",\"\",0,\"1\",\"u\",\"s\",0,\"e\"]";
        grande += "]}";
        std::ofstream(pasta / "manifesto60.json", std::ios::binary) << grande;
        std::ofstream(pasta / "envelope60.json", std::ios::binary)
            << nlohmann::json{{"manifesto", grande}, {"assinatura", *assinatura}}.dump();
    }

    struct Linha {
        const char* modo;
        const char* rotulo;
        std::vector<Medida> medidas;
    };
    std::vector<Linha> linhas = {
        {"servico", "serviço: unir, verificar + ler", {}},
        {"no_lugar", "  só a leitura", {}},
        {"nosso", "app: verificar + ler (mensagem já unida)", {}},
        {"leitura", "  só a leitura", {}},
        {"assinatura", "só a assinatura", {}},
        {"sodio", "  a mesma pela libsodium (mensagem já unida)", {}},
        {"referencia", "referência (nlohmann)", {}},
        {"envelope", "envelope (ler, verificar, ler o manifesto)", {}},
        {"envelope_pedacos", "  com o corpo em pedaços de 16 KiB", {}},
        {"referencia_envelope", "referência do envelope (nlohmann, os dois)", {}},
    };
    for (int i = 0; i < rodadas; ++i)
        for (auto& linha : linhas)
            linha.medidas.push_back(rodar(argv[0], linha.modo, pasta));
    // The same calls repeated in one warm process.
    std::vector<Medida> quente_servico, quente_app;
    const std::string mensagem = nuvra::mensagem_catalogo(manifesto);
    for (int i = 0; i < 12; ++i) {
        auto t = std::chrono::steady_clock::now();
        if (!nuvra::verificar_catalogo(nuvra::mensagem_catalogo(manifesto), *assinatura)) return 1;
        quente_servico.push_back({ms_desde(t), 0});
        t = std::chrono::steady_clock::now();
        if (!nuvra::verificar_catalogo(mensagem, *assinatura)) return 1;
        quente_app.push_back({ms_desde(t), 0});
    }
    const Medida servico60 = rodar(argv[0], "sem_assinatura_servico", pasta);
    const Medida app60 = rodar(argv[0], "sem_assinatura_app", pasta);
    fs::remove_all(pasta);

    std::printf("manifesto: %.2f MB, 10000 entradas; medianas de %d processos novos\n",
                static_cast<double>(manifesto.size()) / 1e6, rodadas);
    std::vector<double> ms;
    for (const auto& linha : linhas) {
        const auto m = mediana(linha.medidas);
        ms.push_back(m.ms);
        std::printf("%-46s %7.2f ms  %6ld faltas de página\n", linha.rotulo, m.ms, m.faltas);
    }
    std::printf("razão serviço/referência: %.2f\n", ms[0] / ms[6]);
    std::printf("razão app/referência: %.2f (meta: até 1.00)\n", ms[2] / ms[6]);
    std::printf("razão envelope/referência: %.2f (meta: até 1.00)\n", ms[7] / ms[9]);
    std::printf("razão serviço/libsodium: %.2f\n", ms[0] / ms[5]);
    std::printf("processo quente (mediana de 12): serviço %.2f ms, app %.2f ms\n",
                mediana(quente_servico).ms, mediana(quente_app).ms);
    std::printf(
        "sem assinatura, 60 MiB, 1ª entrada curta: pico +%ld MiB no serviço (%.0f ms), "
        "+%ld MiB no app (%.0f ms)\n",
        servico60.faltas, servico60.ms, app60.faltas, app60.ms);
    return 0;
}
